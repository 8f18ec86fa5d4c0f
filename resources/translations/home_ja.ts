<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Home</name>
    <message>
        <source>Welcome, O Captain! My Captain!</source>
        <comment>Home greeting without a nickname. The English is a line of poetry (Walt Whitman)</comment>
        <translation>ようこそ。おお船長！ わが船長！</translation>
    </message>
    <message>
        <source>Good morning, %1</source>
        <comment>Home greeting before 11:00; placeholder is the user&apos;s nickname</comment>
        <translation>%1さん、おはようございます</translation>
    </message>
    <message>
        <source>Good afternoon, %1</source>
        <comment>Home greeting 11:00–17:00; placeholder is the user&apos;s nickname</comment>
        <translation>%1さん、こんにちは</translation>
    </message>
    <message>
        <source>Good evening, %1</source>
        <comment>Home greeting after 17:00; placeholder is the user&apos;s nickname</comment>
        <translation>%1さん、こんばんは</translation>
    </message>
    <message>
        <source>Recent notes</source>
        <comment>Home section: the newest notes, scrolling sideways</comment>
        <translation>最近のメモ</translation>
    </message>
    <message>
        <source>Recent history</source>
        <comment>Home section: the newest History entries (dictations, translations…), scrolling sideways</comment>
        <translation>最近の履歴</translation>
    </message>
    <message>
        <source>Quick start</source>
        <comment>Home section title above the launchpad box</comment>
        <translation>クイックスタート</translation>
    </message>
    <message>
        <source>Type, paste, or dictate something…</source>
        <comment>Placeholder of Home&apos;s launchpad box</comment>
        <translation>入力、ペースト、または音声入力…</translation>
    </message>
    <message>
        <source>Listening…</source>
        <comment>Launchpad box while Dictation records</comment>
        <translation>聞き取り中…</translation>
    </message>
    <message>
        <source>Saved to Notes.</source>
        <comment>Launchpad box after saving</comment>
        <translation>メモに保存しました。</translation>
    </message>
    <message>
        <source>Save Note</source>
        <comment>Button: saves the launchpad&apos;s text as a note</comment>
        <translation>メモを保存</translation>
    </message>
    <message>
        <source>Dictate</source>
        <comment>Launchpad mic button: speak into the box</comment>
        <translation>音声入力</translation>
    </message>
    <message>
        <source>Stop Dictation</source>
        <comment>Launchpad mic button while recording</comment>
        <translation>音声入力を停止</translation>
    </message>
</context>
<context>
    <name>QuickSwitcher</name>
    <message>
        <source>Search tools, notes, and history</source>
        <comment>Quick switcher field placeholder</comment>
        <translation>ツール、メモ、履歴を検索</translation>
    </message>
</context>
<context>
    <name>Notes</name>
    <message>
        <source>Delete “%1”?</source>
        <comment>Title of the confirmation before a note is deleted; placeholder is the note&apos;s title</comment>
        <translation>「%1」を削除しますか？</translation>
    </message>
    <message>
        <source>This can&apos;t be undone.</source>
        <comment>Message of the confirmation before a note is deleted</comment>
        <translation>この操作は取り消せません。</translation>
    </message>
    <message>
        <source>Delete</source>
        <comment>Button that deletes a note for good</comment>
        <translation>削除</translation>
    </message>
</context>
</TS>
