<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>QuickSwitcher</name>
    <message>
        <source>All</source>
        <comment>Quick switcher chip: every kind of result</comment>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Tools</source>
        <comment>Quick switcher chip and section</comment>
        <translation>ツール</translation>
    </message>
    <message>
        <source>Notes</source>
        <comment>Quick switcher chip and section</comment>
        <translation>メモ</translation>
    </message>
    <message>
        <source>History</source>
        <comment>Quick switcher chip and section</comment>
        <translation>履歴</translation>
    </message>
    <message>
        <source>Pages</source>
        <comment>Quick switcher section: Home, Notes, History and Settings</comment>
        <translation>ページ</translation>
    </message>
</context>
</TS>
