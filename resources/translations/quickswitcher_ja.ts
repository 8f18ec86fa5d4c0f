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
    <message>
        <source>Quick Switcher</source>
        <comment>Go menu item and accessibility label of the quick switcher panel</comment>
        <translation>クイックスイッチャー</translation>
    </message>
    <message>
        <source>Search tools, notes, and history</source>
        <comment>Quick switcher field placeholder</comment>
        <translation>ツール、メモ、履歴を検索</translation>
    </message>
    <message>
        <source>Move</source>
        <comment>Quick switcher key hint: arrow keys move the selection</comment>
        <translation>移動</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>Quick switcher key hint: Return opens the selection</comment>
        <translation>開く</translation>
    </message>
    <message>
        <source>Filter</source>
        <comment>Quick switcher key hint: arrow keys change the chip</comment>
        <translation>絞り込み</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>Quick switcher key hint: Escape closes</comment>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>No matches for “%1”</source>
        <comment>Quick switcher with no results; placeholder is the typed text</comment>
        <translation>「%1」に一致する項目はありません</translation>
    </message>
</context>
</TS>
