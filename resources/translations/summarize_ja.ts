<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Summarize</name>
    <message>
        <source>Key points</source>
        <comment>Summary style pill and result note</comment>
        <translation>要点</translation>
    </message>
    <message>
        <source>Short</source>
        <comment>Summary style pill and result note: one short paragraph</comment>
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
        <source>History can&apos;t be opened, so summaries aren&apos;t saved.</source>
        <comment>Note on the Summarize page when the library can&apos;t open</comment>
        <translation>履歴を開けないため、要約は保存されません。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save your text. Keep Velmora open so it isn&apos;t lost.</source>
        <comment>Note on the Summarize page when saving its text failed</comment>
        <translation>テキストを保存できませんでした。失われないよう、Velmora を開いたままにしてください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save this summary to History.</source>
        <comment>Note on the Summarize page when saving to History failed</comment>
        <translation>この要約を履歴に保存できませんでした。</translation>
    </message>
    <message>
        <source>The main points as short bullets, most important first.</source>
        <comment>Empty summary pane: what Key points makes</comment>
        <translation>主な点を、重要なものから順に短い箇条書きにします。</translation>
    </message>
    <message>
        <source>One short paragraph that leads with the main point.</source>
        <comment>Empty summary pane: what Short makes</comment>
        <translation>いちばん大事な点から始まる短い段落にまとめます。</translation>
    </message>
    <message>
        <source>Same as text</source>
        <comment>Summary language menu: the text&apos;s own language</comment>
        <translation>テキストと同じ</translation>
    </message>
    <message>
        <source>Summary language</source>
        <comment>VoiceOver label for the summary language menu</comment>
        <translation>要約の言語</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Summarize</source>
        <comment>Button that starts a summary</comment>
        <translation>要約</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>Button that stops a running summary</comment>
        <translation>停止</translation>
    </message>
    <message>
        <source>Summarize needs the writing model.</source>
        <comment>Banner on the Summarize page</comment>
        <translation>要約には文章作成モデルが必要です。</translation>
    </message>
    <message>
        <source>%1 / %2 characters</source>
        <comment>Character count near or over the limit; Summarize is disabled over it</comment>
        <translation>%1 / %2 文字</translation>
    </message>
    <message>
        <source>Text</source>
        <comment>Text pane label: the text to summarize</comment>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Paste or type the text to summarize.</source>
        <comment>Empty text pane</comment>
        <translation>要約するテキストを貼り付けるか入力してください。</translation>
    </message>
    <message>
        <source>Clear</source>
        <comment>Clears the text and the summary</comment>
        <translation>消去</translation>
    </message>
    <message>
        <source>The summary appears here.</source>
        <comment>Empty summary pane</comment>
        <translation>要約がここに表示されます。</translation>
    </message>
    <message>
        <source>The summary didn&apos;t finish. Try again.</source>
        <comment>Summary pane after a summary failed with no text</comment>
        <translation>要約を完了できませんでした。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Summarizing…</source>
        <comment>Summary pane note while summarizing</comment>
        <translation>要約中…</translation>
    </message>
    <message>
        <source>Edited</source>
        <comment>Summary pane note after the user edits the summary</comment>
        <translation>編集済み</translation>
    </message>
    <message>
        <source>The summary stopped partway through.</source>
        <comment>Summary pane note when the summary was cut short</comment>
        <translation>要約は途中で止まりました。</translation>
    </message>
    <message numerus="yes">
        <source>%Ln characters</source>
        <comment>Character count of the text</comment>
        <translation>
            <numerusform>%Ln 文字</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Workspace</name>
    <message>
        <source>Summary failed.</source>
        <comment>History preview of a Summarize entry without text</comment>
        <translation>要約できませんでした。</translation>
    </message>
</context>
</TS>
