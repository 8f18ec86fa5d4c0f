<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Home</name>
    <message>
        <source>Notes are still opening. Try again in a moment.</source>
        <comment>Under the launchpad box when Save Note came before the notes loaded</comment>
        <translation>メモを読み込んでいるところです。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the note. Your text stays in the box.</source>
        <comment>Under the launchpad box after Save Note failed</comment>
        <translation>メモを保存できませんでした。テキストはボックスに残っています。</translation>
    </message>
    <message>
        <source>Welcome, O Captain! My Captain!</source>
        <comment>Home greeting without a nickname. The English is a line of poetry (Walt Whitman)</comment>
        <translation>ようこそ。おお船長！ わが船長！</translation>
    </message>
    <message>
        <source>Good morning, %1</source>
        <comment>Home greeting before 11:00; placeholder is the user&apos;s nickname</comment>
        <translation>%1さん、おはようございます</translation>
    </message>
    <message>
        <source>Good afternoon, %1</source>
        <comment>Home greeting 11:00–17:00; placeholder is the user&apos;s nickname</comment>
        <translation>%1さん、こんにちは</translation>
    </message>
    <message>
        <source>Good evening, %1</source>
        <comment>Home greeting after 17:00; placeholder is the user&apos;s nickname</comment>
        <translation>%1さん、こんばんは</translation>
    </message>
    <message>
        <source>Recent notes</source>
        <comment>Home section: the newest notes, scrolling sideways</comment>
        <translation>最近のメモ</translation>
    </message>
    <message>
        <source>Recent history</source>
        <comment>Home section: the newest History entries (dictations, translations…), scrolling sideways</comment>
        <translation>最近の履歴</translation>
    </message>
    <message>
        <source>Quick start</source>
        <comment>Home section title above the launchpad box</comment>
        <translation>クイックスタート</translation>
    </message>
    <message>
        <source>Type, paste, or dictate something…</source>
        <comment>Placeholder of Home&apos;s launchpad box</comment>
        <translation>入力、ペースト、または音声入力…</translation>
    </message>
    <message>
        <source>Listening…</source>
        <comment>Launchpad box while Dictation records</comment>
        <translation>聞き取り中…</translation>
    </message>
    <message>
        <source>Saved to Notes.</source>
        <comment>Launchpad box after saving</comment>
        <translation>メモに保存しました。</translation>
    </message>
    <message>
        <source>Save Note</source>
        <comment>Button: saves the launchpad&apos;s text as a note</comment>
        <translation>メモを保存</translation>
    </message>
    <message>
        <source>Dictate</source>
        <comment>Launchpad mic button: speak into the box</comment>
        <translation>音声入力</translation>
    </message>
    <message>
        <source>Stop Dictation</source>
        <comment>Launchpad mic button while recording</comment>
        <translation>音声入力を停止</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the text in the box. Keep Velmora open so it isn&apos;t lost.</source>
        <comment>Under the launchpad box while its text can&apos;t be saved</comment>
        <translation>ボックスのテキストを保存できませんでした。テキストが失われないよう、Velmora を開いたままにしてください。</translation>
    </message>
</context>
<context>
    <name>Notes</name>
    <message>
        <source>New Note</source>
        <comment>Menu item and button that create a note; also the title of an empty note</comment>
        <translation>新規メモ</translation>
    </message>
</context>
<context>
    <name>Onboarding</name>
    <message>
        <source>Download the AI models</source>
        <comment>Get started step title</comment>
        <translation>AIモデルをダウンロード</translation>
    </message>
    <message>
        <source>Allow access</source>
        <comment>Get started step title: microphone and Accessibility</comment>
        <translation>アクセスを許可</translation>
    </message>
    <message>
        <source>Dictate anywhere</source>
        <comment>Get started step title</comment>
        <translation>どこでも音声入力</translation>
    </message>
    <message>
        <source>Try a tool</source>
        <comment>Get started step title</comment>
        <translation>ツールを試す</translation>
    </message>
    <message>
        <source>Save a note</source>
        <comment>Get started step title</comment>
        <translation>メモを保存</translation>
    </message>
    <message>
        <source>About %1. It downloads in the background, so keep Velmora open until it&apos;s done.</source>
        <comment>Get started download step; placeholder is the download size</comment>
        <translation>約%1。バックグラウンドでダウンロードされるので、終わるまでVelmoraを開いたままにしてください。</translation>
    </message>
    <message>
        <source>Dictation needs to hear you and type for you.</source>
        <comment>Get started permissions step</comment>
        <translation>音声入力には、あなたの声を聞き、代わりに入力するための許可が必要です。</translation>
    </message>
    <message>
        <source>Click in the Quick start box above, press %1, speak, then press %1 again. This works in any app.</source>
        <comment>Get started dictation step; placeholder is the dictation key, such as fn</comment>
        <translation>上の「クイックスタート」欄をクリックし、%1を押して話し、もう一度%1を押します。どのアプリでも使えます。</translation>
    </message>
    <message>
        <source>Set a dictation shortcut, then press it in any app to start and stop dictating.</source>
        <comment>Get started dictation step when no shortcut is set</comment>
        <translation>音声入力のショートカットを設定すると、どのアプリでもそれを押して音声入力を開始・停止できます。</translation>
    </message>
    <message>
        <source>Type or paste text in Quick start, then choose Translate, Summarize, or Proofread.</source>
        <comment>Get started tool step</comment>
        <translation>「クイックスタート」にテキストを入力または貼り付けて、「翻訳」「要約」「校正」のいずれかを選びます。</translation>
    </message>
    <message>
        <source>Write something in Quick start, then choose Save Note.</source>
        <comment>Get started note step</comment>
        <translation>「クイックスタート」に何か書いて、「メモを保存」を選びます。</translation>
    </message>
    <message>
        <source>Available after the download.</source>
        <comment>Get started: a step that needs the AI models first</comment>
        <translation>ダウンロード後に利用できます。</translation>
    </message>
    <message>
        <source>Available after you allow access.</source>
        <comment>Get started: a step that needs microphone and Accessibility first</comment>
        <translation>アクセスを許可すると利用できます。</translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <comment>The key that starts and stops dictation when tapped alone</comment>
        <translation>右Ctrl</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>マイク</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>アクセシビリティ</translation>
    </message>
    <message>
        <source>To hear you when you dictate.</source>
        <comment>Why the app needs the microphone</comment>
        <translation>音声入力であなたの声を聞くため。</translation>
    </message>
    <message>
        <source>To type text where your cursor is, and to respond to your dictation shortcut in any app.</source>
        <comment>Why the app needs Accessibility</comment>
        <translation>カーソルの位置にテキストを入力し、どのアプリでも音声入力のショートカットに応えるため。</translation>
    </message>
    <message>
        <source>Allowed</source>
        <comment>A permission is granted</comment>
        <translation>許可済み</translation>
    </message>
    <message>
        <source>Allow</source>
        <comment>Shows the microphone prompt</comment>
        <translation>許可</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <comment>Opens the desktop&apos;s privacy settings for a permission</comment>
        <translation>システム設定を開く</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>確認中…</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>Download progress; placeholders are a percentage and a size</comment>
        <translation>%2中%1</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Download (%1)</source>
        <comment>Get started download button; placeholder is the size</comment>
        <translation>ダウンロード（%1）</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Marked as done</source>
        <comment>A Get started step the user marked done without doing it</comment>
        <translation>完了にしました</translation>
    </message>
    <message>
        <source>Undo</source>
        <comment>Reopens a step marked done by mistake</comment>
        <translation>取り消す</translation>
    </message>
    <message>
        <source>Done</source>
        <comment>A finished Get started step</comment>
        <translation>完了</translation>
    </message>
    <message>
        <source>Mark as Done</source>
        <translation>完了にする</translation>
    </message>
    <message>
        <source>Right Ctrl also runs a desktop action, such as switching the input source. In the keyboard settings, give Right Ctrl no action of its own.</source>
        <comment>Get started dictation step when the desktop also acts on the dictation key</comment>
        <translation>右Ctrlには、入力ソースの切り替えなどデスクトップの操作も割り当てられています。キーボード設定で、右Ctrlに独自の操作を割り当てないようにしてください。</translation>
    </message>
    <message>
        <source>Open Keyboard Settings</source>
        <translation>キーボード設定を開く</translation>
    </message>
    <message>
        <source>Set Shortcut…</source>
        <translation>ショートカットを設定…</translation>
    </message>
    <message>
        <source>You&apos;re all set.</source>
        <comment>Every Get started step is done</comment>
        <translation>準備が整いました。</translation>
    </message>
    <message>
        <source>Get started</source>
        <comment>Home section heading: first-run checklist</comment>
        <translation>はじめに</translation>
    </message>
    <message>
        <source>%1 of %2 done</source>
        <comment>Get started progress</comment>
        <translation>%2件中%1件完了</translation>
    </message>
    <message>
        <source>The speech engine on this computer understands %1 only.</source>
        <comment>Get started dictation step; placeholder is the list of languages the speech engine hears, such as English</comment>
        <translation>このコンピュータの音声エンジンが認識できるのは%1だけです。</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>Two sentences of a Get started step&apos;s text, one after the other</comment>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>Velmora needs a computer with at least 16&#xa0;GB of memory. This one has %1&#xa0;GB.</source>
        <comment>Get started on a computer with too little memory; placeholder is its memory in GB</comment>
        <translation>Velmoraを使うには16&#xa0;GB以上のメモリを搭載したコンピュータが必要です。このコンピュータのメモリは%1&#xa0;GBです。</translation>
    </message>
</context>
<context>
    <name>QuickSwitcher</name>
    <message>
        <source>Search tools, notes, and history</source>
        <comment>Quick switcher field placeholder</comment>
        <translation>ツール、メモ、履歴を検索</translation>
    </message>
</context>
</TS>
