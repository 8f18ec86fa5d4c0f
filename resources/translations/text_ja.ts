<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Workspace</name>
    <message numerus="yes">
        <source>%n characters</source>
        <comment>History entry character count, for Japanese text</comment>
        <translation>
            <numerusform>%n 文字</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n words</source>
        <comment>History entry word count</comment>
        <translation>
            <numerusform>%n 語</numerusform>
        </translation>
    </message>
</context>
</TS>
