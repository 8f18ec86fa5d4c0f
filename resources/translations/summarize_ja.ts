<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Summarize</name>
    <message>
        <source>Key points</source>
        <comment>Summary style: a list of bullet points</comment>
        <translation>要点</translation>
    </message>
    <message>
        <source>Short</source>
        <comment>Summary style: one short paragraph</comment>
        <translation>短文</translation>
    </message>
    <message>
        <source>Original</source>
        <comment>History entry section with the text that was summarized</comment>
        <translation>原文</translation>
    </message>
    <message>
        <source>Summary</source>
        <comment>History entry section with the summary</comment>
        <translation>要約</translation>
    </message>
    <message>
        <source>The summary stopped partway through.</source>
        <comment>History entry note above an incomplete summary</comment>
        <translation>要約は途中で止まりました。</translation>
    </message>
    <message>
        <source>Summary failed.</source>
        <comment>History entry note for a run without text</comment>
        <translation>要約できませんでした。</translation>
    </message>
    <message>
        <source>History can't be opened, so summaries aren't saved.</source>
        <comment>Note on the Summarize page when the library can't open</comment>
        <translation>履歴を開けないため、要約は保存されません。</translation>
    </message>
    <message>
        <source>Couldn't save your text. Keep Velmora open so it isn't lost.</source>
        <comment>Note on the Summarize page when saving its text failed</comment>
        <translation>テキストを保存できませんでした。失われないよう、Velmora を開いたままにしてください。</translation>
    </message>
    <message>
        <source>Couldn't save this summary to History.</source>
        <comment>Note on the Summarize page when saving to History failed</comment>
        <translation>この要約を履歴に保存できませんでした。</translation>
    </message>
</context>
</TS>
