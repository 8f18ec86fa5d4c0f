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
        <source>The writing model file %1 can&apos;t be loaded. Replace it with a working model, then try again.</source>
        <comment>Banner on a writing tool&apos;s page: the server could not load the model file the user named; placeholder is its path</comment>
        <translation>文章作成モデルのファイル %1 を読み込めません。使えるモデルに置き換えてから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>The writing model file %1 can&apos;t be found. Put it back, then try again.</source>
        <comment>Banner on a writing tool&apos;s page: the model file the user named is missing; placeholder is its path</comment>
        <translation>文章作成モデルのファイル %1 が見つかりません。元の場所に戻してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Try Again</source>
        <comment>Banner link: looks at the user&apos;s own writing model file again</comment>
        <translation>もう一度試す</translation>
    </message>
    <message>
        <source>The text is too long for the writing model. Shorten it or split it into parts, then try again.</source>
        <comment>Result pane after a run failed because the writing model cannot take a text that long</comment>
        <translation>テキストが長すぎて、文章作成モデルで処理できません。短くするか、いくつかに分けてから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>The text in %1</source>
        <comment>Quit question: what isn&apos;t saved; %1 is the tool&apos;s name</comment>
        <translation>%1のテキスト</translation>
    </message>
    <message>
        <source>The writing model&apos;s answer ran past any answer&apos;s length and was cut.</source>
        <comment>Result pane note when the writing model went on past any real answer&apos;s length and its text was cut there</comment>
        <translation>文章作成モデルの回答が異常に長いため、打ち切りました。</translation>
    </message>
</context>
</TS>
