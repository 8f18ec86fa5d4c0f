<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Notes</name>
    <message>
        <source>The text in Quick start on Home isn&apos;t saved. %1</source>
        <comment>Quit question: the quick-start text; %1 says why</comment>
        <translation>ホームのクイックスタートのテキストは保存されていません。%1</translation>
    </message>
    <message>
        <source>Notes aren&apos;t being saved: Velmora can&apos;t write to its folder %1. Make the folder writable, then restart Velmora.</source>
        <comment>Notes page when the library folder can&apos;t be written; %1 is the folder</comment>
        <translation>メモは保存されていません。Velmora がフォルダ %1 に書き込めません。フォルダを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>New Note</source>
        <comment>Menu item and button that create a note; also the title of an empty note</comment>
        <translation>新規メモ</translation>
    </message>
    <message>
        <source>Export All Notes…</source>
        <comment>File menu item</comment>
        <translation>すべてのメモを書き出す…</translation>
    </message>
    <message>
        <source>Export</source>
        <comment>Export folder panel button</comment>
        <translation>書き出す</translation>
    </message>
    <message>
        <source>Export All Notes</source>
        <comment>Export folder panel window title</comment>
        <translation>すべてのメモを書き出す</translation>
    </message>
    <message>
        <source>Each note is saved as a Markdown file. Files already in the folder stay as they are.</source>
        <comment>Export folder panel message</comment>
        <translation>メモはそれぞれ Markdown ファイルとして保存されます。フォルダにあるファイルはそのまま残ります。</translation>
    </message>
    <message numerus="yes">
        <source>Exported %n notes</source>
        <comment>Export finished alert; placeholder is the note count</comment>
        <translation>
            <numerusform>%n 件のメモを書き出しました</numerusform>
        </translation>
    </message>
    <message>
        <source>Couldn&apos;t export all notes</source>
        <comment>Export failed alert title</comment>
        <translation>メモをすべて書き出すことができませんでした</translation>
    </message>
    <message>
        <source>Velmora isn&apos;t allowed to save files in this folder.</source>
        <comment>Export failed alert detail: no permission</comment>
        <translation>このフォルダにファイルを保存する権限がありません。</translation>
    </message>
    <message>
        <source>This folder can&apos;t be written to.</source>
        <comment>Export failed alert detail: read-only disk</comment>
        <translation>このフォルダには書き込めません。</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <comment>Export failed alert detail: disk full</comment>
        <translation>ディスクがいっぱいです。</translation>
    </message>
    <message>
        <source>A file with the same name appeared in the folder.</source>
        <comment>Export failed alert detail: the file name was taken meanwhile</comment>
        <translation>同じ名前のファイルがフォルダに作られました。</translation>
    </message>
    <message>
        <source>The folder is no longer there.</source>
        <comment>Export failed alert detail: the folder is gone</comment>
        <translation>フォルダが見つかりません。</translation>
    </message>
    <message>
        <source>Today</source>
        <comment>Note list date section</comment>
        <translation>今日</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <comment>Note list date section</comment>
        <translation>昨日</translation>
    </message>
    <message>
        <source>Previous 7 Days</source>
        <comment>Note list date section</comment>
        <translation>過去7日間</translation>
    </message>
    <message>
        <source>Notes</source>
        <comment>Sidebar item and page title</comment>
        <translation>メモ</translation>
    </message>
    <message>
        <source>Search</source>
        <comment>Note list search field placeholder</comment>
        <translation>検索</translation>
    </message>
    <message>
        <source>No matching notes.</source>
        <comment>Note list when the search finds nothing</comment>
        <translation>一致するメモはありません。</translation>
    </message>
    <message>
        <source>Title</source>
        <comment>Format menu paragraph style: largest heading</comment>
        <translation>タイトル</translation>
    </message>
    <message>
        <source>Heading</source>
        <comment>Format menu paragraph style</comment>
        <translation>見出し</translation>
    </message>
    <message>
        <source>Subheading</source>
        <comment>Format menu paragraph style</comment>
        <translation>小見出し</translation>
    </message>
    <message>
        <source>Body</source>
        <comment>Format menu paragraph style: plain text</comment>
        <translation>本文</translation>
    </message>
    <message>
        <source>Bulleted List</source>
        <comment>Format menu paragraph style</comment>
        <translation>箇条書き</translation>
    </message>
    <message>
        <source>Numbered List</source>
        <comment>Format menu paragraph style</comment>
        <translation>番号付きリスト</translation>
    </message>
    <message>
        <source>Checklist</source>
        <comment>Format menu paragraph style</comment>
        <translation>チェックリスト</translation>
    </message>
    <message>
        <source>Quote</source>
        <comment>Format menu paragraph style: block quote</comment>
        <translation>引用</translation>
    </message>
    <message>
        <source>Divider</source>
        <comment>Format menu item that inserts a horizontal line below the current line</comment>
        <translation>区切り線</translation>
    </message>
    <message>
        <source>Format</source>
        <comment>Menu title</comment>
        <translation>フォーマット</translation>
    </message>
    <message>
        <source>More</source>
        <comment>Accessible label for the open note&apos;s ⋯ menu</comment>
        <translation>その他</translation>
    </message>
    <message>
        <source>Delete Note…</source>
        <comment>Notes ⋯ menu item</comment>
        <translation>メモを削除…</translation>
    </message>
    <message>
        <source>Edited %1</source>
        <comment>Notes bottom bar: when the note was last edited, such as “today at 22:43”</comment>
        <translation>%1に編集</translation>
    </message>
    <message>
        <source>Couldn&apos;t save. Keep Velmora open so your text isn&apos;t lost.</source>
        <comment>Notes bottom bar when saving to the library failed</comment>
        <translation>保存できませんでした。テキストが失われないよう、Velmora を開いたままにしてください。</translation>
    </message>
    <message numerus="yes">
        <source>%n lines</source>
        <comment>Notes bottom bar line count</comment>
        <translation>
            <numerusform>%n 行</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n words</source>
        <comment>Notes bottom bar word count</comment>
        <translation>
            <numerusform>%n 語</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n characters</source>
        <comment>Notes bottom bar character count, without line breaks</comment>
        <translation>
            <numerusform>%n 文字</numerusform>
        </translation>
    </message>
    <message>
        <source>Bold</source>
        <comment>Format menu item</comment>
        <translation>太字</translation>
    </message>
    <message>
        <source>Italic</source>
        <comment>Format menu item</comment>
        <translation>斜体</translation>
    </message>
    <message>
        <source>Delete “%1”?</source>
        <comment>Delete note confirmation; placeholder is the note title</comment>
        <translation>“%1”を削除しますか？</translation>
    </message>
    <message>
        <source>This can&apos;t be undone.</source>
        <comment>Delete note confirmation message</comment>
        <translation>この操作は取り消せません。</translation>
    </message>
    <message>
        <source>Delete</source>
        <comment>Delete confirmation button</comment>
        <translation>削除</translation>
    </message>
    <message>
        <source>Notes can&apos;t be opened. Update Velmora to open them.</source>
        <comment>Notes page when the library was created by a newer app version</comment>
        <translation>メモを開けません。メモを開くには Velmora をアップデートしてください。</translation>
    </message>
    <message>
        <source>Notes can&apos;t be opened. Restart Velmora to try again.</source>
        <comment>Notes page when the library can&apos;t open for an unknown reason</comment>
        <translation>メモを開けません。Velmora を再起動してもう一度お試しください。</translation>
    </message>
    <message>
        <source>Write in Markdown. Notes save as you type.</source>
        <comment>Notes empty state</comment>
        <translation>Markdown で書きましょう。メモは入力するたびに保存されます。</translation>
    </message>
    <message>
        <source>Paste as Link</source>
        <comment>Edit menu: Undo Paste as Link (a pasted address made the selected words a link)</comment>
        <translation>リンクとしてペースト</translation>
    </message>
    <message>
        <source>Checkbox</source>
        <comment>Edit menu: Undo Checkbox (a tick set or cleared)</comment>
        <translation>チェックボックス</translation>
    </message>
    <message>
        <source>Find in Note</source>
        <comment>Find bar field placeholder</comment>
        <translation>メモ内を検索</translation>
    </message>
    <message>
        <source>Previous</source>
        <comment>Find bar button: the match before</comment>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Next</source>
        <comment>Find bar button: the match after</comment>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Done</source>
        <comment>Find bar button that closes the bar</comment>
        <translation>完了</translation>
    </message>
    <message>
        <source>Not found</source>
        <comment>Find bar: the text does not occur in the note</comment>
        <translation>見つかりません</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <comment>Find bar: which match is shown, of how many</comment>
        <translation>%1 / %2 件</translation>
    </message>
    <message>
        <source>Hide Note List</source>
        <comment>Menu item and button: hide the note list</comment>
        <translation>メモ一覧を隠す</translation>
    </message>
    <message>
        <source>Show Note List</source>
        <comment>Menu item and button: show the note list</comment>
        <translation>メモ一覧を表示</translation>
    </message>
    <message>
        <source>Nothing new can be saved: Velmora can&apos;t write to its folder %1. Make the folder writable, then restart Velmora.</source>
        <comment>Notes page when the library folder can&apos;t be written but the notes can be read; %1 is the folder</comment>
        <translation>何も新しく保存できません。Velmora がフォルダ %1 に書き込めません。フォルダを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>The Library in %1 is damaged, so nothing new can be saved. These are the notes that can still be read. Keep a copy of that folder. To go back to a good copy of the Library, quit Velmora and put it in place of Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out of the folder.</source>
        <comment>Notes page when the library file is damaged but partly readable; %1 is the folder</comment>
        <translation>%1 にあるライブラリが破損しているため、何も新しく保存できません。表示されているのは、まだ読み取れるメモです。このフォルダのコピーを残してください。正常なコピーに戻すには、Velmora を終了し、そのコピーを Library.sqlite と置き換えてください。新しいライブラリで始めるには、Velmora を終了し、Library.sqlite をこのフォルダの外へ移動してください。</translation>
    </message>
    <message>
        <source>Notes can&apos;t be opened: the Library in %1 is damaged. Keep a copy of that folder. To go back to a good copy of the Library, quit Velmora and put it in place of Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out of the folder.</source>
        <comment>Notes page when the library file is damaged and no note can be read; %1 is the folder</comment>
        <translation>%1 にあるライブラリが破損しているため、メモを開けません。このフォルダのコピーを残してください。正常なコピーに戻すには、Velmora を終了し、そのコピーを Library.sqlite と置き換えてください。新しいライブラリで始めるには、Velmora を終了し、Library.sqlite をこのフォルダの外へ移動してください。</translation>
    </message>
    <message>
        <source>Notes can&apos;t be opened: another program, or another copy of Velmora, has the Library in %1 open. Quit it, then restart Velmora.</source>
        <comment>Notes page when another program holds the library file; %1 is the folder</comment>
        <translation>別のプログラム（または別の Velmora）が %1 にあるライブラリを開いているため、メモを開けません。そのプログラムを終了してから、Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>The text in Quick start on Home</source>
        <comment>Quit question: what isn&apos;t saved</comment>
        <translation>ホームのクイックスタートのテキスト</translation>
    </message>
    <message>
        <source>The text of the note “%1”</source>
        <comment>Quit question: what isn&apos;t saved; %1 is the note&apos;s title</comment>
        <translation>メモ「%1」のテキスト</translation>
    </message>
    <message numerus="yes">
        <source>The text of %n notes</source>
        <comment>Quit question: what isn&apos;t saved, the latest text of that many notes</comment>
        <translation>
            <numerusform>%n 件のメモのテキスト</numerusform>
        </translation>
    </message>
    <message>
        <source>The latest change to your notes</source>
        <comment>Quit question: what isn&apos;t saved, such as a deleted note&apos;s deletion</comment>
        <translation>メモへの最新の変更</translation>
    </message>
    <message>
        <source>Notes can&apos;t be opened: the disk holding %1 is full. Free up space there, then restart Velmora.</source>
        <comment>Notes page when the library can&apos;t open because the disk is full; %1 is the folder</comment>
        <translation>%1 のディスクがいっぱいのため、メモを開けません。そのディスクの空き容量を増やしてから、Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>Nothing new can be saved: Velmora can&apos;t write to its files in %1 (%2). Make them writable, then restart Velmora.</source>
        <comment>Notes page when the library&apos;s files can&apos;t be written while its folder takes files, but the notes can be read; %1 is the folder, %2 the files&apos; names</comment>
        <translation>何も新しく保存できません。Velmora が %1 のファイル (%2) に書き込めません。これらのファイルを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>Notes aren&apos;t being saved: Velmora can&apos;t write to its files in %1 (%2). Make them writable, then restart Velmora.</source>
        <comment>Notes page when the library&apos;s files can&apos;t be written while its folder takes files; %1 is the folder, %2 the files&apos; names</comment>
        <translation>メモは保存されていません。Velmora が %1 のファイル (%2) に書き込めません。これらのファイルを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
</context>
</TS>
