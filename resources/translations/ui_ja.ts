<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Workspace</name>
    <message>
        <source>Bigger</source>
        <comment>View menu: make text bigger</comment>
        <translation>拡大</translation>
    </message>
    <message>
        <source>Smaller</source>
        <comment>View menu: make text smaller</comment>
        <translation>縮小</translation>
    </message>
    <message>
        <source>Actual Size</source>
        <comment>View menu: reset text to the default size</comment>
        <translation>実際のサイズ</translation>
    </message>
    <message>
        <source>More</source>
        <comment>VoiceOver label for a tool page&apos;s overflow menu</comment>
        <translation>その他</translation>
    </message>
    <message>
        <source>Copy</source>
        <comment>History entry button</comment>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Copied</source>
        <comment>History entry Copy button, briefly after copying</comment>
        <translation>コピーしました</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <comment>History entry button that reveals the audio file</comment>
        <translation>ファイルマネージャで表示</translation>
    </message>
    <message>
        <source>Play</source>
        <comment>History audio player button</comment>
        <translation>再生</translation>
    </message>
    <message>
        <source>Pause</source>
        <comment>History audio player button</comment>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Playback position</source>
        <comment>History audio player track</comment>
        <translation>再生位置</translation>
    </message>
    <message>
        <source>Can&apos;t play the recording: no sound output is available.</source>
        <comment>History audio player, when Play finds no speakers or headphones to play on</comment>
        <translation>録音を再生できません: 使用できる音声出力がありません。</translation>
    </message>
</context>
</TS>
