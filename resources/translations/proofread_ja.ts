<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Proofread</name>
    <message>
        <source>Check</source>
        <comment>Button that starts proofreading</comment>
        <translation>確認</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>Button that stops a running check</comment>
        <translation>停止</translation>
    </message>
    <message>
        <source>Checking…</source>
        <comment>Note while the text is being checked</comment>
        <translation>確認中…</translation>
    </message>
    <message>
        <source>Text</source>
        <comment>Pane label: the text to proofread</comment>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Suggestions</source>
        <comment>Pane label: the list of fixes</comment>
        <translation>提案</translation>
    </message>
    <message>
        <source>Paste or type the text to proofread.</source>
        <comment>Empty text pane</comment>
        <translation>校正するテキストを貼り付けるか入力してください。</translation>
    </message>
    <message>
        <source>Accept</source>
        <comment>Button that applies one suggestion</comment>
        <translation>適用</translation>
    </message>
    <message>
        <source>Ignore</source>
        <comment>Button that dismisses one suggestion</comment>
        <translation>無視</translation>
    </message>
    <message>
        <source>Select</source>
        <comment>VoiceOver action: selects a suggestion card</comment>
        <translation>選択</translation>
    </message>
    <message>
        <source>Clear</source>
        <comment>Clears the text and its suggestions</comment>
        <translation>消去</translation>
    </message>
    <message>
        <source>Suggestions appear here.</source>
        <comment>Empty suggestions pane</comment>
        <translation>ここに提案が表示されます。</translation>
    </message>
    <message>
        <source>Fixes typos, grammar, and punctuation without changing your wording.</source>
        <comment>What Proofread does, in an empty state</comment>
        <translation>言い回しは変えずに、誤字、文法、句読点を直します。</translation>
    </message>
    <message>
        <source>No mistakes found.</source>
        <comment>A check found nothing to fix</comment>
        <translation>誤りは見つかりませんでした。</translation>
    </message>
    <message>
        <source>Edit the text and check again anytime.</source>
        <comment>Under No mistakes found</comment>
        <translation>テキストを編集して、いつでも再確認できます。</translation>
    </message>
    <message>
        <source>All suggestions reviewed.</source>
        <comment>Every suggestion was accepted or ignored</comment>
        <translation>すべての提案を確認しました。</translation>
    </message>
    <message>
        <source>Check stopped before the end.</source>
        <comment>A check was stopped before it reached the end of the text</comment>
        <translation>確認は最後まで終わる前に停止しました。</translation>
    </message>
    <message>
        <source>Some parts couldn&apos;t be checked.</source>
        <comment>Some parts of the text failed to check</comment>
        <translation>一部を確認できませんでした。</translation>
    </message>
    <message>
        <source>Check again to retry.</source>
        <comment>Under Some parts couldn&apos;t be checked</comment>
        <translation>もう一度確認すると再試行します。</translation>
    </message>
    <message>
        <source>Some parts couldn&apos;t be checked. Check again to retry.</source>
        <comment>Line below the suggestions when some parts failed to check</comment>
        <translation>一部を確認できませんでした。もう一度確認すると再試行します。</translation>
    </message>
    <message>
        <source>Nothing here could be checked.</source>
        <comment>A check whose text held only code, tables or lines without letters</comment>
        <translation>確認できる文がありませんでした。</translation>
    </message>
    <message>
        <source>Code, tables, and lines without words are left as they are.</source>
        <comment>Under Nothing here could be checked</comment>
        <translation>コード、表、文字のない行はそのままにします。</translation>
    </message>
    <message>
        <source>Original</source>
        <comment>History entry section with the text that was checked</comment>
        <translation>元のテキスト</translation>
    </message>
    <message>
        <source>Corrected</source>
        <comment>History entry section with the text after review</comment>
        <translation>校正後</translation>
    </message>
    <message>
        <source>The check stopped before the end of the text.</source>
        <comment>History entry note above the text of a check that stopped or partly failed</comment>
        <translation>この確認はテキストの最後まで終わる前に止まりました。</translation>
    </message>
    <message>
        <source>Ignore Suggestion</source>
        <comment>Edit menu: Undo Ignore Suggestion</comment>
        <translation>提案を無視</translation>
    </message>
    <message>
        <source>Accept Suggestion</source>
        <comment>Edit menu: Undo Accept Suggestion</comment>
        <translation>提案を適用</translation>
    </message>
    <message>
        <source>History can&apos;t be opened, so checks aren&apos;t saved.</source>
        <comment>Note on the Proofread page when the library can&apos;t open</comment>
        <translation>履歴を開けないため、確認は保存されません。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save your text. Keep Velmora open so it isn&apos;t lost.</source>
        <comment>Note on the Proofread page when saving its text failed</comment>
        <translation>テキストを保存できませんでした。失われないよう、Velmora を開いたままにしてください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save this check to History.</source>
        <comment>Note on the Proofread page when saving to History failed</comment>
        <translation>この確認を履歴に保存できませんでした。</translation>
    </message>
    <message>
        <source>Proofread needs the writing model.</source>
        <comment>Banner on the Proofread page</comment>
        <translation>校正には文章モデルが必要です。</translation>
    </message>
    <message>
        <source>Download in Settings</source>
        <comment>Banner link to Settings &gt; Models</comment>
        <translation>設定でダウンロード</translation>
    </message>
    <message numerus="yes">
        <source>%Ln characters</source>
        <comment>Character count of the text</comment>
        <translation>
            <numerusform>%Ln 文字</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 / %2 characters</source>
        <comment>Character count near or over the limit; Check is disabled over it</comment>
        <translation>%1 / %2 文字</translation>
    </message>
    <message numerus="yes">
        <source>%Ln suggestions</source>
        <comment>Number of open suggestions</comment>
        <translation>
            <numerusform>提案 %Ln 件</numerusform>
        </translation>
    </message>
    <message>
        <source>Some parts are too long for the writing model.</source>
        <comment>Some parts of the text failed to check because the writing model cannot take them</comment>
        <translation>一部が長すぎて、文章作成モデルで処理できません。</translation>
    </message>
    <message>
        <source>Split long sentences or paragraphs, then check again.</source>
        <comment>Under Some parts are too long for the writing model</comment>
        <translation>長い文や段落を分けてから、もう一度確認してください。</translation>
    </message>
    <message>
        <source>Some parts are too long for the writing model. Split them, then check again.</source>
        <comment>Line below the suggestions when some parts were too long to check</comment>
        <translation>一部が長すぎて、文章作成モデルで処理できません。分けてから、もう一度確認してください。</translation>
    </message>
</context>
</TS>
