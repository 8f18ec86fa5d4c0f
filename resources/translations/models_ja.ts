<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Models</name>
    <message>
        <source>Zero KB</source>
        <comment>A file size of nothing</comment>
        <translation>ゼロ KB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <comment>A file size under a kilobyte; placeholder is the count</comment>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>Download interrupted. Click Retry to continue.</source>
        <comment>Model download failure: the connection failed</comment>
        <translation>ダウンロードが中断されました。「再試行」をクリックすると続きからダウンロードします。</translation>
    </message>
    <message>
        <source>The download server is busy. Wait a few minutes, then click Retry.</source>
        <comment>Model download failure: the server kept answering that it is busy</comment>
        <translation>ダウンロードサーバが混み合っています。数分待ってから「再試行」をクリックしてください。</translation>
    </message>
    <message>
        <source>This download is no longer available. Check for a Velmora update.</source>
        <comment>Model download failure: the file is gone from the server</comment>
        <translation>このダウンロードは利用できなくなりました。Velmora のアップデートを確認してください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t reach the download server. Check your internet connection, then click Retry.</source>
        <comment>Model download failure: the server&apos;s answer made no sense</comment>
        <translation>ダウンロードサーバに接続できませんでした。インターネット接続を確認してから「再試行」をクリックしてください。</translation>
    </message>
    <message>
        <source>The download was damaged. Click Retry to download it again.</source>
        <comment>Model download failure: the file&apos;s checksum is wrong</comment>
        <translation>ダウンロードしたファイルが破損していました。「再試行」をクリックしてもう一度ダウンロードしてください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the download to this computer. Restart Velmora and try again.</source>
        <comment>Model download failure: the file could not be written or moved into place</comment>
        <translation>ダウンロードをこのコンピュータに保存できませんでした。Velmora を再起動してもう一度お試しください。</translation>
    </message>
    <message>
        <source>The speech model can&apos;t be loaded. Reinstall the %1 package:
sudo apt install --reinstall %1</source>
        <comment>The system package&apos;s speech model is damaged; placeholder is a Debian package name; the command has a line of its own so that it is never broken</comment>
        <translation>音声モデルを読み込めません。%1 パッケージを再インストールしてください:
sudo apt install --reinstall %1</translation>
    </message>
    <message>
        <source>The model can&apos;t be loaded. Replace its files, then try again.</source>
        <comment>The model&apos;s files are in place but can&apos;t be loaded</comment>
        <translation>モデルを読み込めません。ファイルを置き換えてから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>The writing model file can&apos;t be loaded:
%1
Replace it with a working model.</source>
        <comment>The model file the user named can&apos;t be loaded; placeholder is its path, on a line of its own</comment>
        <translation>文章作成モデルのファイルを読み込めません：
%1
使えるモデルのファイルに置き換えてください。</translation>
    </message>
    <message>
        <source>The speech model in this folder can&apos;t be loaded:
%1
Replace its files with a working model.</source>
        <comment>The speech model in the folder named at launch is damaged; placeholder is the folder&apos;s path, on a line of its own</comment>
        <translation>このフォルダの音声モデルを読み込めません：
%1
使えるモデルのファイルに置き換えてください。</translation>
    </message>
    <message>
        <source>Not enough disk space. The download needs %1 free on the disk holding %4: %2 for its parts and the file they&apos;re joined into, and %3 to spare. Free up some space there, then click Retry.</source>
        <comment>Model download failure; placeholders are the free space needed, the share of it for the downloaded parts and the file made of them (twice the download&apos;s size), the share kept spare, and the models folder</comment>
        <translation>ディスクの空き容量が足りません。ダウンロードには %4 のディスクに %1 の空き容量が必要です（分割して受け取る部分とそれをまとめたファイルに %2、余裕として %3）。そのディスクの空き容量を確保してから「再試行」をクリックしてください。</translation>
    </message>
</context>
</TS>
