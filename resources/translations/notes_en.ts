<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Notes</name>
    <message numerus="yes">
        <source>Exported %n notes</source>
        <comment>Export finished alert; placeholder is the note count</comment>
        <translation>
            <numerusform>Exported %n note</numerusform>
            <numerusform>Exported %n notes</numerusform>
        </translation>
    </message>
</context>
</TS>
