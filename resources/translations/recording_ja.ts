<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Dictation</name>
    <message>
        <source>Input level</source>
        <comment>Accessibility label of the waveform</comment>
        <translation>入力レベル</translation>
    </message>
    <message>
        <source>Download in Settings</source>
        <comment>Banner link to Settings &gt; Models</comment>
        <translation>設定でダウンロード</translation>
    </message>
    <message>
        <source>Check in Settings</source>
        <comment>Banner link to Settings &gt; Models, which names the speech model folder named at launch</comment>
        <translation>設定で確認</translation>
    </message>
    <message>
        <source>How to Reinstall</source>
        <comment>Banner link to Settings &gt; Models, which shows the command that reinstalls the speech model&apos;s package</comment>
        <translation>再インストールの方法</translation>
    </message>
    <message>
        <source>How to Install</source>
        <comment>Banner link to Settings &gt; Models, which shows the command that installs the speech model&apos;s package</comment>
        <translation>インストールの方法</translation>
    </message>
</context>
</TS>
