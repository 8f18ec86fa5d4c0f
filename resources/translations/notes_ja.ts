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
</context>
</TS>
