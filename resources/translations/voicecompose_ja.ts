<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>VoiceCompose</name>
    <message>
        <source>Clean text</source>
        <comment>Format: the speech, cleaned up</comment>
        <translation>整えたテキスト</translation>
    </message>
    <message>
        <source>Email</source>
        <comment>Format</comment>
        <translation>メール</translation>
    </message>
    <message>
        <source>Bullet points</source>
        <comment>Format</comment>
        <translation>箇条書き</translation>
    </message>
    <message>
        <source>Japanese business email</source>
        <comment>Format: a polite Japanese business email, from any spoken language</comment>
        <translation>日本語ビジネスメール</translation>
    </message>
    <message>
        <source>Your words, with punctuation and without filler words.</source>
        <comment>What the Clean text format makes</comment>
        <translation>話した言葉に句読点を付け、つなぎ言葉を除きます。</translation>
    </message>
    <message>
        <source>An email with a greeting and sign-off, in the language you speak.</source>
        <comment>What the Email format makes</comment>
        <translation>挨拶と結びのあるメールを、話した言語で作ります。</translation>
    </message>
    <message>
        <source>The main points as a short list.</source>
        <comment>What the Bullet points format makes</comment>
        <translation>要点を短い箇条書きにします。</translation>
    </message>
    <message>
        <source>A polite Japanese business email, whatever language you speak.</source>
        <comment>What the Japanese business mail format makes</comment>
        <translation>どの言語で話しても、丁寧な日本語のビジネスメールにします。</translation>
    </message>
    <message>
        <source>Voice Compose can&apos;t start until setup is finished.</source>
        <comment>Result pane: Record was pressed before models or permissions were ready</comment>
        <translation>セットアップが終わるまでボイス作文は始められません。</translation>
    </message>
    <message>
        <source>The microphone couldn&apos;t start. Check it in Settings and try again.</source>
        <comment>Result pane after a failed recording</comment>
        <translation>マイクを開始できませんでした。設定で確認してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>No audio was recorded. Check your microphone and try again.</source>
        <comment>Result pane after a failed recording</comment>
        <translation>音声が録音されませんでした。マイクを確認して、もう一度お試しください。</translation>
    </message>
    <message>
        <source>No speech was heard. Try again a little closer to the microphone.</source>
        <comment>Result pane after a recording without speech</comment>
        <translation>話し声が聞き取れませんでした。マイクに少し近づいて、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Transcription failed. Try again.</source>
        <comment>Result pane after transcription failed</comment>
        <translation>文字起こしに失敗しました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t write the text. Try again.</source>
        <comment>Result pane after the text model failed</comment>
        <translation>テキストを作成できませんでした。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Edited</source>
        <comment>Result note after the user edits the result</comment>
        <translation>編集済み</translation>
    </message>
    <message>
        <source>Transcribe</source>
        <comment>Step still to come after Stop</comment>
        <translation>文字起こし</translation>
    </message>
    <message>
        <source>Transcribing…</source>
        <translation>文字起こし中…</translation>
    </message>
    <message>
        <source>Transcribed</source>
        <comment>Finished step after Stop</comment>
        <translation>文字起こし済み</translation>
    </message>
    <message>
        <source>Clean up</source>
        <comment>Step still to come: punctuation and filler words</comment>
        <translation>整える</translation>
    </message>
    <message>
        <source>Cleaning up…</source>
        <translation>整えています…</translation>
    </message>
    <message>
        <source>Cleaned up</source>
        <comment>Finished step: punctuation and filler words</comment>
        <translation>整えました</translation>
    </message>
    <message>
        <source>Written</source>
        <comment>Finished step</comment>
        <translation>作成済み</translation>
    </message>
    <message>
        <source>Write the email</source>
        <comment>Step still to come</comment>
        <translation>メールを作成</translation>
    </message>
    <message>
        <source>Writing the email…</source>
        <comment>Step running now</comment>
        <translation>メールを作成中…</translation>
    </message>
    <message>
        <source>Write the bullet points</source>
        <comment>Step still to come</comment>
        <translation>箇条書きを作成</translation>
    </message>
    <message>
        <source>Writing the bullet points…</source>
        <comment>Step running now</comment>
        <translation>箇条書きを作成中…</translation>
    </message>
    <message>
        <source>Write the business email</source>
        <comment>Step still to come</comment>
        <translation>ビジネスメールを作成</translation>
    </message>
    <message>
        <source>Writing the business email…</source>
        <comment>Step running now</comment>
        <translation>ビジネスメールを作成中…</translation>
    </message>
    <message numerus="yes">
        <source>%n words</source>
        <comment>Result word count</comment>
        <translation>
            <numerusform>%n語</numerusform>
        </translation>
    </message>
    <message>
        <source>Voice Compose needs microphone access.</source>
        <comment>Banner on the Voice Compose page</comment>
        <translation>ボイス作文にはマイクへのアクセスが必要です。</translation>
    </message>
    <message>
        <source>Voice Compose needs the speech recognition and writing models.</source>
        <comment>Banner on the Voice Compose page</comment>
        <translation>ボイス作文には音声認識モデルと文章作成モデルが必要です。</translation>
    </message>
    <message>
        <source>Voice Compose needs the speech recognition model.</source>
        <comment>Banner on the Voice Compose page</comment>
        <translation>ボイス作文には音声認識モデルが必要です。</translation>
    </message>
    <message>
        <source>Voice Compose needs the writing model.</source>
        <comment>Banner on the Voice Compose page</comment>
        <translation>ボイス作文には文章作成モデルが必要です。</translation>
    </message>
    <message>
        <source>Allow in Settings</source>
        <comment>Banner link to Settings &gt; Permissions</comment>
        <translation>設定で許可</translation>
    </message>
    <message>
        <source>Download in Settings</source>
        <comment>Banner link to Settings &gt; Models</comment>
        <translation>設定でダウンロード</translation>
    </message>
    <message>
        <source>Record</source>
        <comment>Button that starts recording</comment>
        <translation>録音</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>Button that stops recording, or stops the text being written</comment>
        <translation>停止</translation>
    </message>
    <message>
        <source>Transcribing…</source>
        <comment>Record button while the recording is transcribed</comment>
        <translation>文字起こし中…</translation>
    </message>
    <message>
        <source>Cleaning up…</source>
        <comment>Record button while the transcript is cleaned up</comment>
        <translation>整えています…</translation>
    </message>
    <message>
        <source>Space</source>
        <comment>Space bar key cap</comment>
        <translation>Space</translation>
    </message>
    <message>
        <source>Esc cancels the recording.</source>
        <comment>Tooltip on Stop while recording or writing</comment>
        <translation>Esc で録音を取り消します。</translation>
    </message>
    <message>
        <source>Dictation is running.</source>
        <comment>Note beside the disabled Record button while Dictation records</comment>
        <translation>音声入力を実行中です。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save this result to History.</source>
        <comment>Note on the Voice Compose page when saving to History failed</comment>
        <translation>この結果を履歴に保存できませんでした。</translation>
    </message>
    <message>
        <source>History can&apos;t be opened, so results aren&apos;t saved.</source>
        <comment>Note on the Voice Compose page when the library can&apos;t open</comment>
        <translation>履歴を開けないため、結果は保存されません。</translation>
    </message>
    <message>
        <source>Dictation Settings…</source>
        <comment>Voice Compose page overflow menu item</comment>
        <translation>音声入力の設定…</translation>
    </message>
    <message>
        <source>Spoken</source>
        <translation>話す言語</translation>
    </message>
    <message>
        <source>Spoken language</source>
        <comment>VoiceOver label for the spoken language menu</comment>
        <translation>話す言語</translation>
    </message>
    <message>
        <source>Say what you want to write</source>
        <comment>Empty result pane title</comment>
        <translation>書きたいことを話してください</translation>
    </message>
    <message>
        <source>Listening in %1</source>
        <comment>Result pane while recording; placeholder is the spoken language</comment>
        <translation>%1で聞き取り中</translation>
    </message>
    <message>
        <source>Starting the microphone…</source>
        <translation>マイクを準備しています…</translation>
    </message>
    <message>
        <source>The text stopped partway through.</source>
        <comment>History entry note above a result that stopped early</comment>
        <translation>文章の作成が途中で止まりました。</translation>
    </message>
    <message>
        <source>Part of the recording couldn&apos;t be transcribed.</source>
        <comment>History entry note above a result from a partial transcript</comment>
        <translation>録音の一部を文字起こしできませんでした。</translation>
    </message>
    <message>
        <source>The recording was interrupted before any words were transcribed.</source>
        <comment>History entry note for an interrupted recording without text</comment>
        <translation>文字起こしされる前に録音が中断されました。</translation>
    </message>
    <message>
        <source>Transcription failed.</source>
        <comment>History entry note for a recording without text</comment>
        <translation>文字起こしに失敗しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t write the text.</source>
        <comment>History entry note when the text model failed</comment>
        <translation>文章を作成できませんでした。</translation>
    </message>
    <message>
        <source>Result</source>
        <comment>History entry section with the composed text</comment>
        <translation>結果</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>形式</translation>
    </message>
    <message>
        <source>The speech engine on this computer understands English only. Choose English as the spoken language and record again.</source>
        <comment>Result pane: Record was pressed with a spoken language the speech engine cannot hear</comment>
        <translation>このコンピュータの音声エンジンは英語しか認識できません。話す言語に英語を選んで、もう一度録音してください。</translation>
    </message>
    <message>
        <source>%1 (not understood by this computer&apos;s speech engine)</source>
        <comment>A spoken language the speech engine cannot hear; placeholder is its name</comment>
        <translation>%1（このコンピュータの音声エンジンでは認識できません）</translation>
    </message>
    <message>
        <source>The speech model can&apos;t be loaded. Reinstall the %1 package, then record again.</source>
        <comment>Result pane: the speech engine cannot load its model; placeholder is a Debian package name</comment>
        <translation>音声モデルを読み込めません。%1 パッケージを再インストールしてから、もう一度録音してください。</translation>
    </message>
    <message>
        <source>The speech model can&apos;t be loaded. Check it in Settings › Models.</source>
        <comment>Result pane: the speech engine cannot load the downloaded speech model</comment>
        <translation>音声モデルを読み込めません。設定の「モデル」で確認してください。</translation>
    </message>
    <message>
        <source>The speech model in %1 can&apos;t be loaded. Replace its files with a working model, then record again.</source>
        <comment>Result pane: the speech engine cannot load the model in the folder named at launch; placeholder is the folder&apos;s path</comment>
        <translation>%1 の音声モデルを読み込めません。使えるモデルのファイルに置き換えてから、もう一度録音してください。</translation>
    </message>
    <message>
        <source>What you said is too long for the writing model. Record it in shorter parts.</source>
        <comment>Result pane after the writing model refused a transcript too long for it</comment>
        <translation>話した内容が長すぎて、文章作成モデルで処理できません。いくつかに分けて、短く録音してください。</translation>
    </message>
    <message>
        <source>The result in Voice Compose</source>
        <comment>Quit question: what isn&apos;t saved</comment>
        <translation>ボイス作文の結果</translation>
    </message>
    <message>
        <source>This result isn&apos;t kept in History: the disk holding %1 is full. Free up space to keep the next one.</source>
        <comment>Note on the Voice Compose page when the run couldn&apos;t be kept because the data folder&apos;s disk is full; %1 is the folder</comment>
        <translation>%1 のディスクがいっぱいのため、この結果は履歴に保存されません。次の結果を保存するには空き容量を増やしてください。</translation>
    </message>
    <message>
        <source>This result isn&apos;t kept in History: Velmora can&apos;t write to %1. Make it writable to keep the next one.</source>
        <comment>Note on the Voice Compose page when the run couldn&apos;t be kept because the data folder can&apos;t be written; %1 is the folder</comment>
        <translation>Velmora が %1 に書き込めないため、この結果は履歴に保存されません。次の結果を保存するには書き込めるようにしてください。</translation>
    </message>
    <message>
        <source>This result isn&apos;t kept in History: Velmora can&apos;t write to its files in %1 (%2). Make them writable to keep the next one.</source>
        <comment>Note on the Voice Compose page when the run couldn&apos;t be kept because the data folder&apos;s files can&apos;t be written while the folder takes files; %1 is the folder, %2 the files&apos; names</comment>
        <translation>Velmora が %1 のファイル (%2) に書き込めないため、この結果は履歴に保存されません。次の結果を保存するには、これらのファイルを書き込み可能にしてください。</translation>
    </message>
    <message>
        <source>The recording of this result wasn&apos;t kept; History keeps its text only.</source>
        <comment>Note on the Voice Compose page when the run goes to History without its recording, which the Library couldn&apos;t take when it was made</comment>
        <translation>この結果の録音は残せませんでした。履歴にはテキストだけが保存されます。</translation>
    </message>
    <message>
        <source>The writing model&apos;s answer ran past any answer&apos;s length and was cut.</source>
        <comment>Result note when the writing model went on past any real answer&apos;s length and its text was cut there</comment>
        <translation>文章作成モデルの回答が異常に長いため、打ち切りました。</translation>
    </message>
</context>
</TS>
