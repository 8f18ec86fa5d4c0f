<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Settings</name>
    <message><source>Language</source><translation>言語</translation></message>
    <message><source>System</source><translation>システム</translation></message>
    <message><source>Appearance</source><translation>外観</translation></message>
    <message><source>Light</source><translation>ライト</translation></message>
    <message><source>Dark</source><translation>ダーク</translation></message>
    <message><source>Text size</source><translation>文字サイズ</translation></message>
    <message><source>Default</source><translation>標準</translation></message>
    <message><source>Large</source><translation>大</translation></message>
    <message><source>Larger</source><translation>より大</translation></message>
    <message><source>Largest</source><translation>最大</translation></message>
    <message><source>Nickname</source><translation>ニックネーム</translation></message>
    <message><source>For the Home greeting</source><translation>ホームのあいさつに使います</translation></message>
    <message><source>Show in tray</source><translation>トレイに表示</translation></message>
</context>
<context>
    <name>Permissions</name>
    <message><source>Not allowed</source><translation>許可されていません</translation></message>
    <message><source>Restricted by the system</source><translation>システムにより制限されています</translation></message>
    <message><source>Allowed</source><translation>許可されています</translation></message>
    <message><source>Unavailable</source><translation>利用できません</translation></message>
    <message><source>Microphone</source><translation>マイク</translation></message>
    <message><source>Needed to hear you when you dictate or record.</source><comment>Tooltip: why the app needs the microphone</comment><translation>音声入力や録音のときにあなたの声を聞くために必要です。</translation></message>
    <message><source>Accessibility</source><translation>アクセシビリティ</translation></message>
    <message><source>Needed for dictation shortcuts and to paste text into other apps.</source><comment>Tooltip: why the app needs Accessibility access</comment><translation>音声入力のショートカットと、ほかのアプリへのテキストのペーストに必要です。</translation></message>
    <message><source>Open Settings…</source><comment>Opens the desktop settings where a permission is given</comment><translation>設定を開く…</translation></message>
    <message><source>Allow Access…</source><translation>アクセスを許可…</translation></message>
</context>
<context>
    <name>Models</name>
    <message><source>Downloading…</source><translation>ダウンロード中…</translation></message>
    <message><source>Checking download…</source><translation>ダウンロードを確認中…</translation></message>
    <message><source>Downloading, %1 of %2</source><comment>Model download progress; placeholders are a percentage and the download size</comment><translation>ダウンロード中（%2 の %1）</translation></message>
    <message><source>All models downloaded</source><translation>すべてのモデルをダウンロードしました</translation></message>
    <message><source>Velmora needs a computer with at least 16 GB of memory. This one has %1 GB.</source><comment>Models can&apos;t be downloaded on a computer with too little memory; placeholder is its memory in GB</comment><translation>Velmora には 16 GB 以上のメモリを搭載したコンピュータが必要です。このコンピュータのメモリは %1 GB です。</translation></message>
    <message><source>Checking models…</source><translation>モデルを確認中…</translation></message>
    <message><source>Download canceled</source><translation>ダウンロードをキャンセルしました</translation></message>
    <message><source>%1 to download</source><comment>Before downloading models; placeholder is the total size</comment><translation>ダウンロードサイズ：%1</translation></message>
    <message><source>Retry</source><translation>再試行</translation></message>
    <message><source>Download All</source><translation>すべてダウンロード</translation></message>
    <message><source>Cancel</source><translation>キャンセル</translation></message>
    <message><source>Open in File Manager</source><translation>ファイルマネージャで開く</translation></message>
    <message><source>Downloads continue in the background while you use the app.</source><translation>アプリを使っている間もダウンロードはバックグラウンドで続きます。</translation></message>
    <message><source>Speech recognition</source><comment>Model that turns speech into text</comment><translation>音声認識</translation></message>
    <message><source>Turns your voice into text for Dictation, Voice Compose, and the quick note on Home.</source><translation>音声入力、音声作文、ホームのクイックメモで、声をテキストに変換します。</translation></message>
    <message><source>Writing</source><comment>Model that writes and rewrites text</comment><translation>文章作成</translation></message>
    <message><source>Powers Translate, Summarize, Proofread, Voice Compose, and dictation cleanup.</source><translation>翻訳、要約、校正、音声作文、音声入力の整形に使われます。</translation></message>
    <message><source>Not downloaded</source><comment>Model status</comment><translation>未ダウンロード</translation></message>
    <message><source>Memory</source><comment>Settings section about model memory use</comment><translation>メモリ</translation></message>
    <message><source>Free up memory when idle</source><translation>使っていないときにメモリを解放</translation></message>
    <message><source>Models stay in memory between uses so tools start quickly. To free it now, choose Free Up Memory in the tray menu.</source><comment>Tooltip of the idle memory setting</comment><translation>ツールがすぐに使えるよう、モデルは使用後もメモリに残ります。今すぐ解放するには、トレイメニューの「メモリを解放」を選びます。</translation></message>
    <message><source>5 minutes</source><translation>5分</translation></message>
    <message><source>30 minutes</source><translation>30分</translation></message>
    <message><source>Never</source><translation>しない</translation></message>
</context>
<context>
    <name>DictationSettings</name>
    <message><source>Input</source><comment>Settings section for microphone and spoken language</comment><translation>入力</translation></message>
    <message><source>Microphone</source><translation>マイク</translation></message>
    <message><source>Spoken language</source><translation>話す言語</translation></message>
    <message><source>System default</source><translation>システムのデフォルト</translation></message>
    <message><source>Saved microphone (unavailable)</source><translation>保存したマイク（使用不可）</translation></message>
    <message><source>Recording sounds</source><translation>録音の効果音</translation></message>
    <message><source>Mute system audio while recording</source><translation>録音中はシステムの音声を消音</translation></message>
</context>
</TS>
