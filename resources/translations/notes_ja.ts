<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Notes</name>
    <message>
        <source>New Note</source>
        <comment>Menu item and button that create a note; also the title of an empty note</comment>
        <translation>新規メモ</translation>
    </message>
    <message>
        <source>Export All Notes…</source>
        <comment>File menu item</comment>
        <translation>すべてのメモを書き出す…</translation>
    </message>
    <message>
        <source>Export</source>
        <comment>Export folder panel button</comment>
        <translation>書き出す</translation>
    </message>
    <message>
        <source>Each note is saved as a Markdown file. Files already in the folder stay as they are.</source>
        <comment>Export folder panel message</comment>
        <translation>メモはそれぞれ Markdown ファイルとして保存されます。フォルダにあるファイルはそのまま残ります。</translation>
    </message>
    <message numerus="yes">
        <source>Exported %n notes</source>
        <comment>Export finished alert; placeholder is the note count</comment>
        <translation>
            <numerusform>%n 件のメモを書き出しました</numerusform>
        </translation>
    </message>
    <message>
        <source>Couldn&apos;t export all notes</source>
        <comment>Export failed alert title</comment>
        <translation>メモをすべて書き出すことができませんでした</translation>
    </message>
    <message>
        <source>Velmora isn&apos;t allowed to save files in this folder.</source>
        <comment>Export failed alert detail: no permission</comment>
        <translation>このフォルダにファイルを保存する権限がありません。</translation>
    </message>
    <message>
        <source>This folder can&apos;t be written to.</source>
        <comment>Export failed alert detail: read-only disk</comment>
        <translation>このフォルダには書き込めません。</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <comment>Export failed alert detail: disk full</comment>
        <translation>ディスクがいっぱいです。</translation>
    </message>
    <message>
        <source>A file with the same name appeared in the folder.</source>
        <comment>Export failed alert detail: the file name was taken meanwhile</comment>
        <translation>同じ名前のファイルがフォルダに作られました。</translation>
    </message>
    <message>
        <source>The folder is no longer there.</source>
        <comment>Export failed alert detail: the folder is gone</comment>
        <translation>フォルダが見つかりません。</translation>
    </message>
</context>
</TS>
