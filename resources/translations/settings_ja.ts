<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>DictationContext</name>
    <message>
        <source>Cleanup</source>
        <comment>Settings section for transcript cleanup</comment>
        <translation>クリーンアップ</translation>
    </message>
    <message>
        <source>Cleanup uses your field, your work, and your dictionary to spell names and terms correctly.</source>
        <comment>Footer under the Cleanup settings section</comment>
        <translation>クリーンアップでは、分野・仕事の内容・辞書をもとに、名前や用語を正しく表記します。</translation>
    </message>
    <message>
        <source>Clean up transcripts</source>
        <translation>書き起こしをクリーンアップ</translation>
    </message>
    <message>
        <source>Fixes punctuation and removes filler words before pasting.</source>
        <comment>Tooltip of the Clean up transcripts setting</comment>
        <translation>ペーストの前に句読点を整え、「えー」「あの」などのつなぎ言葉を取り除きます。</translation>
    </message>
    <message>
        <source>Needs the writing model. Download it in Models.</source>
        <translation>文章作成モデルが必要です。「モデル」でダウンロードしてください。</translation>
    </message>
    <message>
        <source>Your field</source>
        <translation>あなたの分野</translation>
    </message>
    <message>
        <source>Not specified</source>
        <translation>指定なし</translation>
    </message>
    <message>
        <source>Software development</source>
        <translation>ソフトウェア開発</translation>
    </message>
    <message>
        <source>Data science and AI</source>
        <translation>データサイエンスと AI</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>デザイン</translation>
    </message>
    <message>
        <source>Product and project management</source>
        <translation>プロダクト・プロジェクト管理</translation>
    </message>
    <message>
        <source>Healthcare and medicine</source>
        <translation>医療・ヘルスケア</translation>
    </message>
    <message>
        <source>Law</source>
        <translation>法律</translation>
    </message>
    <message>
        <source>Finance and accounting</source>
        <translation>金融・会計</translation>
    </message>
    <message>
        <source>Science and research</source>
        <translation>科学・研究</translation>
    </message>
    <message>
        <source>Marketing and sales</source>
        <translation>マーケティング・営業</translation>
    </message>
    <message>
        <source>Other…</source>
        <translation>その他…</translation>
    </message>
    <message>
        <source>Field name</source>
        <translation>分野名</translation>
    </message>
    <message>
        <source>e.g. Architecture</source>
        <translation>例：建築</translation>
    </message>
    <message>
        <source>About your work</source>
        <translation>仕事について</translation>
    </message>
    <message>
        <source>e.g. I&apos;m a sales manager. I dictate emails to clients and notes from meetings.</source>
        <translation>例：営業マネージャーです。顧客へのメールや会議のメモを音声入力しています。</translation>
    </message>
    <message>
        <source>Only the first %1 characters are used.</source>
        <translation>使われるのは最初の %1 文字だけです。</translation>
    </message>
    <message>
        <source>Custom dictionary</source>
        <comment>Settings row for the user&apos;s vocabulary</comment>
        <translation>ユーザー辞書</translation>
    </message>
    <message>
        <source>Add to dictionary</source>
        <translation>辞書に追加</translation>
    </message>
    <message>
        <source>Add names or terms, separated by commas</source>
        <translation>名前や用語をカンマで区切って追加</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Dictionary is full. Remove a word to add more.</source>
        <translation>辞書がいっぱいです。追加するには語句を削除してください。</translation>
    </message>
    <message>
        <source>Words and phrases can be up to %1 characters.</source>
        <translation>語句は %1 文字までです。</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>%1 を削除</translation>
    </message>
</context>
<context>
    <name>DictationSettings</name>
    <message>
        <source>Input</source>
        <comment>Settings section for microphone and spoken language</comment>
        <translation>入力</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>マイク</translation>
    </message>
    <message>
        <source>Spoken language</source>
        <translation>話す言語</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>システムのデフォルト</translation>
    </message>
    <message>
        <source>Saved microphone (unavailable)</source>
        <translation>保存したマイク（使用不可）</translation>
    </message>
    <message>
        <source>Recording sounds</source>
        <translation>録音の効果音</translation>
    </message>
    <message>
        <source>Mute system audio while recording</source>
        <translation>録音中はシステムの音声を消音</translation>
    </message>
    <message>
        <source>%1 (not understood by this computer&apos;s speech engine)</source>
        <comment>A spoken language the speech engine cannot hear; placeholder is its name</comment>
        <translation>%1（このコンピュータの音声エンジンでは認識できません）</translation>
    </message>
    <message>
        <source>This computer&apos;s speech engine understands %1 only.</source>
        <comment>Under the spoken language; placeholder is the list of languages the speech engine hears, such as English</comment>
        <translation>このコンピュータの音声エンジンが認識できるのは%1だけです。</translation>
    </message>
</context>
<context>
    <name>DictationShortcuts</name>
    <message>
        <source>Type shortcut…</source>
        <translation>キーを入力…</translation>
    </message>
    <message>
        <source>Record shortcut</source>
        <translation>ショートカットを記録</translation>
    </message>
    <message>
        <source>Click to record a shortcut</source>
        <translation>クリックしてショートカットを記録</translation>
    </message>
    <message>
        <source>Use default shortcut</source>
        <translation>デフォルトのショートカットを使用</translation>
    </message>
    <message>
        <source>The saved shortcut couldn&apos;t be read, so Right Ctrl starts and stops dictation for now. Record a new shortcut or use the default.</source>
        <translation>保存したショートカットを読み込めなかったため、いまは右 Ctrl で音声入力を開始・停止します。新しいショートカットを記録するか、デフォルトを使用してください。</translation>
    </message>
    <message>
        <source>Use Ctrl, Alt, or Meta with another key, and pick a shortcut that isn&apos;t already in use.</source>
        <translation>Ctrl、Alt、Meta のいずれかとほかのキーを組み合わせ、まだ使われていないショートカットを選んでください。</translation>
    </message>
    <message>
        <source>Start or stop dictation</source>
        <translation>音声入力の開始/停止</translation>
    </message>
    <message>
        <source>Cancel dictation</source>
        <translation>音声入力のキャンセル</translation>
    </message>
    <message>
        <source>Right Ctrl also has a desktop action</source>
        <translation>右 Ctrl にはデスクトップの操作も割り当てられています</translation>
    </message>
    <message>
        <source>In the keyboard settings, give Right Ctrl no action of its own, so it only starts and stops dictation.</source>
        <translation>キーボード設定で右 Ctrl に操作を割り当てないようにすると、音声入力の開始と停止だけに使われます。</translation>
    </message>
    <message>
        <source>Open Keyboard Settings</source>
        <translation>キーボード設定を開く</translation>
    </message>
    <message>
        <source>Shortcuts aren&apos;t working</source>
        <translation>ショートカットが機能していません</translation>
    </message>
    <message>
        <source>Click Retry, or quit and reopen Velmora.</source>
        <translation>「再試行」をクリックするか、Velmora を終了して開き直してください。</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <comment>The default key that starts and stops dictation</comment>
        <translation>右 Ctrl</translation>
    </message>
    <message>
        <source>Escape</source>
        <comment>Key name</comment>
        <translation>Esc</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
</context>
<context>
    <name>Models</name>
    <message>
        <source>Downloading…</source>
        <translation>ダウンロード中…</translation>
    </message>
    <message>
        <source>Checking download…</source>
        <translation>ダウンロードを確認中…</translation>
    </message>
    <message>
        <source>Downloading, %1 of %2</source>
        <comment>Model download progress; placeholders are a percentage and the download size</comment>
        <translation>ダウンロード中（%2 の %1）</translation>
    </message>
    <message>
        <source>All models downloaded</source>
        <translation>すべてのモデルをダウンロードしました</translation>
    </message>
    <message>
        <source>Checking models…</source>
        <translation>モデルを確認中…</translation>
    </message>
    <message>
        <source>Download canceled</source>
        <translation>ダウンロードをキャンセルしました</translation>
    </message>
    <message>
        <source>%1 to download</source>
        <comment>Before downloading models; placeholder is the total size</comment>
        <translation>ダウンロードサイズ：%1</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Download All</source>
        <translation>すべてダウンロード</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Open in File Manager</source>
        <translation>ファイルマネージャで開く</translation>
    </message>
    <message>
        <source>Downloads continue in the background while you use the app.</source>
        <translation>アプリを使っている間もダウンロードはバックグラウンドで続きます。</translation>
    </message>
    <message>
        <source>Speech recognition</source>
        <comment>Model that turns speech into text</comment>
        <translation>音声認識</translation>
    </message>
    <message>
        <source>Turns your voice into text for Dictation, Voice Compose, and the quick note on Home.</source>
        <translation>音声入力、音声作文、ホームのクイックメモで、声をテキストに変換します。</translation>
    </message>
    <message>
        <source>Writing</source>
        <comment>Model that writes and rewrites text</comment>
        <translation>文章作成</translation>
    </message>
    <message>
        <source>Powers Translate, Summarize, Proofread, Voice Compose, and dictation cleanup.</source>
        <translation>翻訳、要約、校正、音声作文、音声入力の整形に使われます。</translation>
    </message>
    <message>
        <source>Not downloaded</source>
        <comment>Model status</comment>
        <translation>未ダウンロード</translation>
    </message>
    <message>
        <source>Memory</source>
        <comment>Settings section about model memory use</comment>
        <translation>メモリ</translation>
    </message>
    <message>
        <source>Free up memory when idle</source>
        <translation>使っていないときにメモリを解放</translation>
    </message>
    <message>
        <source>Models stay in memory between uses so tools start quickly. To free it now, choose Free Up Memory in the tray menu.</source>
        <comment>Tooltip of the idle memory setting</comment>
        <translation>ツールがすぐに使えるよう、モデルは使用後もメモリに残ります。今すぐ解放するには、トレイメニューの「メモリを解放」を選びます。</translation>
    </message>
    <message>
        <source>5 minutes</source>
        <translation>5分</translation>
    </message>
    <message>
        <source>30 minutes</source>
        <translation>30分</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>しない</translation>
    </message>
    <message>
        <source>US English, from the system&apos;s %1 package</source>
        <comment>Where the speech model comes from; placeholder is a Debian package name</comment>
        <translation>米国英語（システムの %1 パッケージ）</translation>
    </message>
    <message>
        <source>Not installed. Install the %1 package:
sudo apt install %1</source>
        <comment>The speech model&apos;s package is missing; placeholder is a Debian package name; the command has a line of its own so that it is never broken</comment>
        <translation>インストールされていません。%1 パッケージをインストールしてください:
sudo apt install %1</translation>
    </message>
    <message>
        <source>Turns your voice into text for Dictation, Voice Compose, and the quick note on Home. The speech engine on this computer hears US English only.</source>
        <translation>音声入力、音声作文、ホームのクイックメモで、声をテキストに変換します。このコンピュータの音声エンジンが認識できるのは米国英語だけです。</translation>
    </message>
    <message>
        <source>Not installed (%1 package)</source>
        <comment>Speech model row when its package is missing; placeholder is a Debian package name</comment>
        <translation>未インストール（%1 パッケージ）</translation>
    </message>
    <message>
        <source>The writing model file can&apos;t be found: %1</source>
        <comment>The model file the user named is missing; placeholder is its path</comment>
        <translation>文章作成モデルのファイルが見つかりません：%1</translation>
    </message>
    <message>
        <source>Your own file (%1)</source>
        <comment>Writing model row for a model file the user named; placeholder is the file&apos;s name</comment>
        <translation>自分のファイル（%1）</translation>
    </message>
    <message>
        <source>File not found (%1)</source>
        <comment>Writing model row when the model file the user named is missing; placeholder is its name</comment>
        <translation>ファイルが見つかりません（%1）</translation>
    </message>
    <message>
        <source>Damaged, can&apos;t be loaded (%1 package)</source>
        <comment>Speech model row when its package&apos;s files can&apos;t be loaded; placeholder is a Debian package name</comment>
        <translation>破損していて読み込めません（%1 パッケージ）</translation>
    </message>
    <message>
        <source>Can&apos;t be loaded (%1)</source>
        <comment>Writing model row when the server could not load the model file the user named; placeholder is the file&apos;s name</comment>
        <translation>読み込めません（%1）</translation>
    </message>
    <message>
        <source>The speech model folder doesn&apos;t exist: %1</source>
        <comment>The speech model folder named at launch is missing; placeholder is its path</comment>
        <translation>音声モデルのフォルダがありません：%1</translation>
    </message>
    <message>
        <source>The speech model folder lacks the model&apos;s files: %1</source>
        <comment>The speech model folder named at launch holds no complete model; placeholder is its path</comment>
        <translation>音声モデルのフォルダにモデルのファイルがありません：%1</translation>
    </message>
    <message>
        <source>Not found (%1)</source>
        <comment>Speech model row when the folder named at launch holds no model; placeholder is the folder&apos;s name</comment>
        <translation>見つかりません（%1）</translation>
    </message>
    <message>
        <source>Can&apos;t be loaded (%1)</source>
        <comment>Speech model row when the engine can&apos;t load the model in the folder named at launch; placeholder is the folder&apos;s name</comment>
        <translation>読み込めません（%1）</translation>
    </message>
    <message>
        <source>Velmora needs a computer with at least 16&#xa0;GB of memory. This one has %1&#xa0;GB.</source>
        <comment>Models can&apos;t be downloaded on a computer with too little memory; placeholder is its memory in GB</comment>
        <translation>Velmora には 16&#xa0;GB 以上のメモリを搭載したコンピュータが必要です。このコンピュータのメモリは %1&#xa0;GB です。</translation>
    </message>
</context>
<context>
    <name>Permissions</name>
    <message>
        <source>Not allowed</source>
        <translation>許可されていません</translation>
    </message>
    <message>
        <source>Restricted by the system</source>
        <translation>システムにより制限されています</translation>
    </message>
    <message>
        <source>Allowed</source>
        <translation>許可されています</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>利用できません</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>マイク</translation>
    </message>
    <message>
        <source>Needed to hear you when you dictate or record.</source>
        <comment>Tooltip: why the app needs the microphone</comment>
        <translation>音声入力や録音のときにあなたの声を聞くために必要です。</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>アクセシビリティ</translation>
    </message>
    <message>
        <source>Needed for dictation shortcuts and to paste text into other apps.</source>
        <comment>Tooltip: why the app needs Accessibility access</comment>
        <translation>音声入力のショートカットと、ほかのアプリへのテキストのペーストに必要です。</translation>
    </message>
    <message>
        <source>Open Settings…</source>
        <comment>Opens the desktop settings where a permission is given</comment>
        <translation>設定を開く…</translation>
    </message>
    <message>
        <source>Allow Access…</source>
        <translation>アクセスを許可…</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>System</source>
        <translation>システム</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>外観</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>ライト</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>ダーク</translation>
    </message>
    <message>
        <source>Text size</source>
        <translation>文字サイズ</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>大</translation>
    </message>
    <message>
        <source>Larger</source>
        <translation>より大</translation>
    </message>
    <message>
        <source>Largest</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>ニックネーム</translation>
    </message>
    <message>
        <source>For the Home greeting</source>
        <translation>ホームのあいさつ用</translation>
    </message>
    <message>
        <source>Show in tray</source>
        <translation>トレイに表示</translation>
    </message>
    <message>
        <source>Set for this launch by -textSizeOverride. A choice here is kept for later launches.</source>
        <comment>Text size row detail while a launch argument sets the size</comment>
        <translation>今回の起動では -textSizeOverride で設定されています。ここでの選択は次回以降の起動で使われます。</translation>
    </message>
</context>
<context>
    <name>ShortcutList</name>
    <message>
        <source>App</source>
        <comment>Shortcuts section for app-wide shortcuts</comment>
        <translation>アプリ</translation>
    </message>
    <message>
        <source>Tools</source>
        <comment>Shortcuts section for shortcuts on tool pages</comment>
        <translation>ツール</translation>
    </message>
    <message>
        <source>Notes</source>
        <comment>Shortcuts section for the Notes page</comment>
        <translation>メモ</translation>
    </message>
    <message>
        <source>History</source>
        <comment>Shortcuts section for the History page</comment>
        <translation>履歴</translation>
    </message>
    <message>
        <source>Run the current tool</source>
        <comment>Shortcut that starts the tool&apos;s main action</comment>
        <translation>現在のツールを実行</translation>
    </message>
    <message>
        <source>Space</source>
        <comment>Space bar key cap</comment>
        <translation>スペース</translation>
    </message>
    <message>
        <source>Anywhere on your computer</source>
        <comment>Shortcuts section for global shortcuts</comment>
        <translation>コンピュータ上のどこでも</translation>
    </message>
    <message>
        <source>Reset to Defaults</source>
        <comment>Button that restores the default dictation shortcuts</comment>
        <translation>デフォルトに戻す</translation>
    </message>
    <message>
        <source>Click a shortcut to change it.</source>
        <translation>ショートカットをクリックすると変更できます。</translation>
    </message>
    <message>
        <source>Quick switcher</source>
        <translation>クイックスイッチャー</translation>
    </message>
    <message>
        <source>Open a pinned tool</source>
        <translation>ピン留めしたツールを開く</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>進む</translation>
    </message>
    <message>
        <source>Previous sidebar item</source>
        <translation>サイドバーの前の項目</translation>
    </message>
    <message>
        <source>Next sidebar item</source>
        <translation>サイドバーの次の項目</translation>
    </message>
    <message>
        <source>Show or hide sidebar</source>
        <translation>サイドバーの表示/非表示</translation>
    </message>
    <message>
        <source>Show or hide the Notes or History list</source>
        <translation>メモまたは履歴のリストの表示/非表示</translation>
    </message>
    <message>
        <source>Bigger text</source>
        <translation>文字を大きく</translation>
    </message>
    <message>
        <source>Smaller text</source>
        <translation>文字を小さく</translation>
    </message>
    <message>
        <source>Actual text size</source>
        <translation>標準の文字サイズ</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Save quick note on Home</source>
        <translation>ホームでクイックメモを保存</translation>
    </message>
    <message>
        <source>Record or stop in Voice Compose</source>
        <translation>Voice Compose で録音/停止</translation>
    </message>
    <message>
        <source>Cancel in Voice Compose</source>
        <translation>Voice Compose でキャンセル</translation>
    </message>
    <message>
        <source>New note</source>
        <translation>新規メモ</translation>
    </message>
    <message>
        <source>Find in note</source>
        <translation>メモ内を検索</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>太字</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>タイトル</translation>
    </message>
    <message>
        <source>Heading</source>
        <translation>見出し</translation>
    </message>
    <message>
        <source>Subheading</source>
        <translation>小見出し</translation>
    </message>
    <message>
        <source>Body</source>
        <translation>本文</translation>
    </message>
    <message>
        <source>Bulleted list</source>
        <translation>箇条書き</translation>
    </message>
    <message>
        <source>Numbered list</source>
        <translation>番号付きリスト</translation>
    </message>
    <message>
        <source>Checklist</source>
        <translation>チェックリスト</translation>
    </message>
    <message>
        <source>Quote</source>
        <translation>引用</translation>
    </message>
    <message>
        <source>Delete note</source>
        <translation>メモを削除</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Delete entry</source>
        <translation>項目を削除</translation>
    </message>
</context>
<context>
    <name>Workspace</name>
    <message>
        <source>Dictation</source>
        <comment>Tool name</comment>
        <translation>音声入力</translation>
    </message>
</context>
</TS>
