<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Dictation</name>
    <message>
        <source>Copy Last Transcript</source>
        <comment>Tray menu item that copies the last dictated text to the clipboard</comment>
        <translation>最後の文字起こしをコピー</translation>
    </message>
    <message>
        <source>Can&apos;t record from the sound file %1: it doesn&apos;t exist.</source>
        <comment>The sound file named at launch to stand in for the microphone is missing; placeholder is its path</comment>
        <translation>サウンドファイル %1 から録音できません：ファイルが存在しません。</translation>
    </message>
    <message>
        <source>Can&apos;t record from the sound file %1: it can&apos;t be read.</source>
        <comment>The sound file named at launch to stand in for the microphone can&apos;t be read (a folder, or no permission); placeholder is its path</comment>
        <translation>サウンドファイル %1 から録音できません：ファイルを読み込めません。</translation>
    </message>
    <message>
        <source>Can&apos;t record from the sound file %1: it isn&apos;t a sound file.</source>
        <comment>The file named at launch to stand in for the microphone holds no sound that can be decoded; placeholder is its path</comment>
        <translation>サウンドファイル %1 から録音できません：サウンドファイルではありません。</translation>
    </message>
    <message>
        <source>Can&apos;t record from the sound file %1: it holds no sound.</source>
        <comment>The sound file named at launch to stand in for the microphone is empty; placeholder is its path</comment>
        <translation>サウンドファイル %1 から録音できません：音声が入っていません。</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>Don&apos;t Quit</source>
        <comment>Quit question: button that keeps Velmora open</comment>
        <translation>終了しない</translation>
    </message>
    <message>
        <source>Quit Anyway</source>
        <comment>Quit question: quit button</comment>
        <translation>終了する</translation>
    </message>
    <message>
        <source>Quit and lose unsaved text?</source>
        <comment>Quit question when some text could not be saved</comment>
        <translation>保存されていないテキストを破棄して終了しますか？</translation>
    </message>
    <message>
        <source>Settings…</source>
        <comment>Menu item that opens the Settings page</comment>
        <translation>設定…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <comment>Menu item that checks for a newer version</comment>
        <translation>アップデートを確認…</translation>
    </message>
    <message>
        <source>Automatically Check for Updates</source>
        <comment>Menu toggle for scheduled update checks</comment>
        <translation>アップデートを自動的に確認</translation>
    </message>
    <message>
        <source>About Velmora</source>
        <comment>Dialog title</comment>
        <translation>Velmoraについて</translation>
    </message>
    <message>
        <source>Velmora %1
A private writing toolkit that runs entirely on this computer.</source>
        <comment>About dialog text; %1 is the version</comment>
        <translation>Velmora %1
このコンピュータの中だけで動く、プライベートなライティングツールです。</translation>
    </message>
    <message>
        <source>Velmora</source>
        <comment>Main window title: the program name</comment>
        <translation>Velmora</translation>
    </message>
</context>
<context>
    <name>MenuBar</name>
    <message>
        <source>&amp;File</source>
        <comment>Menu title</comment>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>Close Window</source>
        <comment>File menu item that closes the window</comment>
        <translation>ウィンドウを閉じる</translation>
    </message>
    <message>
        <source>F&amp;ormat</source>
        <comment>Menu title</comment>
        <translation>フォーマット(&amp;O)</translation>
    </message>
    <message>
        <source>Quit Velmora</source>
        <comment>Menu item that quits the program</comment>
        <translation>Velmoraを終了</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <comment>Menu title</comment>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>Undo</source>
        <comment>Edit menu item</comment>
        <translation>取り消す</translation>
    </message>
    <message>
        <source>Redo</source>
        <comment>Edit menu item</comment>
        <translation>やり直す</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <comment>Edit menu item naming the step it undoes</comment>
        <translation>「%1」を取り消す</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <comment>Edit menu item naming the step it redoes</comment>
        <translation>「%1」をやり直す</translation>
    </message>
    <message>
        <source>Cut</source>
        <comment>Edit menu item</comment>
        <translation>カット</translation>
    </message>
    <message>
        <source>Copy</source>
        <comment>Edit menu item</comment>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Paste</source>
        <comment>Edit menu item</comment>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>Delete</source>
        <comment>Edit menu item</comment>
        <translation>削除</translation>
    </message>
    <message>
        <source>Select All</source>
        <comment>Edit menu item</comment>
        <translation>すべてを選択</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <comment>Menu title</comment>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <comment>Menu title</comment>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>About Velmora</source>
        <comment>Help menu item</comment>
        <translation>Velmoraについて</translation>
    </message>
    <message>
        <source>Open Velmora</source>
        <comment>Tray menu item that shows the main window</comment>
        <translation>Velmoraを開く</translation>
    </message>
    <message>
        <source>Free Up Memory</source>
        <comment>Tray menu item that unloads the idle speech and writing models</comment>
        <translation>メモリを解放</translation>
    </message>
</context>
<context>
    <name>velmora::SingleInstance</name>
    <message>
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message>
        <source>Velmora is already running but isn&apos;t answering: it may be stopped or not responding. This copy won&apos;t start beside it.

Wait for it to come forward, or end it (for example in a system monitor) and start Velmora again.</source>
        <translation>Velmora はすでに起動していますが、応答がありません。停止しているか、応答しなくなっている可能性があります。このコピーは、それと並んで起動することはありません。

前面に表示されるまでお待ちいただくか、(システムモニターなどで) それを終了してから、もう一度 Velmora を起動してください。</translation>
    </message>
</context>
</TS>
