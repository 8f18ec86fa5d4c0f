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
    <message numerus="yes">
        <source>%n lines</source>
        <comment>Notes bottom bar line count</comment>
        <translation>
            <numerusform>%n line</numerusform>
            <numerusform>%n lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n words</source>
        <comment>Notes bottom bar word count</comment>
        <translation>
            <numerusform>%n word</numerusform>
            <numerusform>%n words</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n characters</source>
        <comment>Notes bottom bar character count, without line breaks</comment>
        <translation>
            <numerusform>%n character</numerusform>
            <numerusform>%n characters</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The text of %n notes</source>
        <comment>Quit question: what isn&apos;t saved, the latest text of that many notes</comment>
        <translation>
            <numerusform>The text of %n note</numerusform>
            <numerusform>The text of %n notes</numerusform>
        </translation>
    </message>
</context>
</TS>
