<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TextTool</name>
    <message>
        <source>The writing tools can&apos;t run: the language-model server isn&apos;t at %1.</source>
        <comment>Banner on a writing tool&apos;s page; placeholder is the program&apos;s path</comment>
        <translation>文章ツールを実行できません。言語モデルサーバーが %1 にありません。</translation>
    </message>
    <message>
        <source>Check Again</source>
        <comment>Banner link: looks for the language-model server again</comment>
        <translation>再確認</translation>
    </message>
    <message>
        <source>Download in Settings</source>
        <comment>Banner link to Settings &gt; Models</comment>
        <translation>設定でダウンロード</translation>
    </message>
    <message>
        <source>The text in %1 isn&apos;t saved because History can&apos;t be opened.</source>
        <comment>Quit question: a writing tool&apos;s text; %1 is the tool&apos;s name</comment>
        <translation>履歴を開けないため、%1のテキストは保存されていません。</translation>
    </message>
    <message>
        <source>The text in %1 couldn&apos;t be saved.</source>
        <comment>Quit question: writing a tool&apos;s text failed; %1 is the tool&apos;s name</comment>
        <translation>%1のテキストを保存できませんでした。</translation>
    </message>
</context>
</TS>
