<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Workspace</name>
    <message>
        <source>Nothing is being saved to History: Velmora can&apos;t write to its folder %1. Make the folder writable, then restart Velmora.</source>
        <comment>History page when the library folder can&apos;t be written; %1 is the folder</comment>
        <translation>履歴には何も保存されていません。Velmora がフォルダ %1 に書き込めません。フォルダを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>No text.</source>
        <comment>History preview of an entry without text</comment>
        <translation>テキストはありません。</translation>
    </message>
    <message>
        <source>Transcription failed.</source>
        <comment>History preview of an entry without text</comment>
        <translation>文字起こしできませんでした。</translation>
    </message>
    <message>
        <source>Transcription failed. The audio was kept.</source>
        <comment>History preview of an entry without text</comment>
        <translation>文字起こしできませんでした。音声は保存されています。</translation>
    </message>
    <message>
        <source>Recording interrupted.</source>
        <comment>History preview of an entry without text</comment>
        <translation>録音が中断されました。</translation>
    </message>
    <message>
        <source>Recording interrupted. The audio was kept.</source>
        <comment>History preview of an entry without text</comment>
        <translation>録音が中断されました。音声は保存されています。</translation>
    </message>
    <message>
        <source>Yesterday %1</source>
        <comment>History time of an entry from yesterday; placeholder is the time</comment>
        <translation>昨日 %1</translation>
    </message>
    <message>
        <source>Delete this entry?</source>
        <comment>Delete History entry confirmation</comment>
        <translation>この項目を削除しますか？</translation>
    </message>
    <message>
        <source>This can&apos;t be undone.</source>
        <comment>Delete History entry confirmation message</comment>
        <translation>この操作は取り消せません。</translation>
    </message>
    <message>
        <source>Delete</source>
        <comment>History entry button</comment>
        <translation>削除</translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <comment>Title of a note saved from a History entry: tool name, then its date and time</comment>
        <translation>%2の%1</translation>
    </message>
    <message>
        <source>Save as Note</source>
        <comment>History entry ⋯ menu item: saves every text section as one new note</comment>
        <translation>メモとして保存</translation>
    </message>
    <message>
        <source>Delete…</source>
        <comment>History entry ⋯ menu item</comment>
        <translation>削除…</translation>
    </message>
    <message>
        <source>More</source>
        <comment>VoiceOver label for a History entry&apos;s ⋯ menu</comment>
        <translation>その他</translation>
    </message>
    <message>
        <source>Nothing in the selected tools matches your search.</source>
        <comment>History empty state when a filtered search finds nothing</comment>
        <translation>選択したツールには、検索に一致する項目がありません。</translation>
    </message>
    <message>
        <source>Nothing matches your search.</source>
        <comment>History empty state when a search finds nothing</comment>
        <translation>検索に一致する項目はありません。</translation>
    </message>
    <message>
        <source>No entries from the selected tools.</source>
        <comment>History empty state when the tool filter hides everything</comment>
        <translation>選択したツールの項目はありません。</translation>
    </message>
    <message>
        <source>Your dictations and results will appear here.</source>
        <comment>History empty state</comment>
        <translation>音声入力やツールの結果がここに表示されます。</translation>
    </message>
    <message>
        <source>History can&apos;t be opened. Update Velmora to see your History.</source>
        <comment>History page when the library was created by a newer app version</comment>
        <translation>履歴を開けません。履歴を表示するには Velmora をアップデートしてください。</translation>
    </message>
    <message>
        <source>History can&apos;t be opened. Restart Velmora to try again.</source>
        <comment>History page when the library can&apos;t open for an unknown reason</comment>
        <translation>履歴を開けません。Velmora を再起動してもう一度お試しください。</translation>
    </message>
    <message>
        <source>Filter by Tool</source>
        <comment>History search field button and popover title: limit the list to some tools</comment>
        <translation>ツールで絞り込む</translation>
    </message>
    <message>
        <source>Show All Tools</source>
        <comment>Button: clear the History tool filter</comment>
        <translation>すべてのツールを表示</translation>
    </message>
    <message>
        <source>Remove %1 from the filter</source>
        <comment>History tool filter chip button; the placeholder is a tool name</comment>
        <translation>%1 を絞り込みから外す</translation>
    </message>
    <message>
        <source>History</source>
        <comment>Sidebar item and page title</comment>
        <translation>履歴</translation>
    </message>
    <message>
        <source>Search</source>
        <comment>History search field placeholder</comment>
        <translation>検索</translation>
    </message>
    <message>
        <source>Nothing new is saved to History: Velmora can&apos;t write to its folder %1. Make the folder writable, then restart Velmora.</source>
        <comment>Above the History list when the library folder can&apos;t be written but can be read; %1 is the folder</comment>
        <translation>履歴には何も新しく保存されません。Velmora がフォルダ %1 に書き込めません。フォルダを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>Nothing new can be saved to History right now: Velmora can&apos;t write to its folder %1.</source>
        <comment>Above the History list while the library&apos;s writes fail because its files or folder can&apos;t be written; %1 is the folder</comment>
        <translation>Velmora がフォルダ %1 に書き込めないため、いまは履歴に何も新しく保存できません。</translation>
    </message>
    <message>
        <source>History can&apos;t be opened: the Library in %1 is damaged. Keep a copy of that folder. To go back to a good copy of the Library, quit Velmora and put it in place of Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out of the folder.</source>
        <comment>History page when the library file is damaged and nothing in it can be read; %1 is the folder</comment>
        <translation>%1 にあるライブラリが破損しているため、履歴を開けません。このフォルダのコピーを残してください。正常なコピーに戻すには、Velmora を終了し、そのコピーを Library.sqlite と置き換えてください。新しいライブラリで始めるには、Velmora を終了し、Library.sqlite をこのフォルダの外へ移動してください。</translation>
    </message>
    <message>
        <source>History can&apos;t be opened: another program, or another copy of Velmora, has the Library in %1 open. Quit it, then restart Velmora.</source>
        <comment>History page when another program holds the library file; %1 is the folder</comment>
        <translation>別のプログラム（または別の Velmora）が %1 にあるライブラリを開いているため、履歴を開けません。そのプログラムを終了してから、Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>The Library in %1 is damaged, so nothing new is saved to History. Keep a copy of that folder. To go back to a good copy of the Library, quit Velmora and put it in place of Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out of the folder.</source>
        <comment>Above the History list when the library file is damaged but partly readable; %1 is the folder</comment>
        <translation>%1 にあるライブラリが破損しているため、履歴には何も新しく保存されません。このフォルダのコピーを残してください。正常なコピーに戻すには、Velmora を終了し、そのコピーを Library.sqlite と置き換えてください。新しいライブラリで始めるには、Velmora を終了し、Library.sqlite をこのフォルダの外へ移動してください。</translation>
    </message>
    <message>
        <source>History can&apos;t be opened: the disk holding %1 is full. Free up space there, then restart Velmora.</source>
        <comment>History page when the library can&apos;t open because the disk is full; %1 is the folder</comment>
        <translation>%1 のディスクがいっぱいのため、履歴を開けません。そのディスクの空き容量を増やしてから、Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>Nothing new can be saved to History right now: the disk holding %1 is full. Free up space there.</source>
        <comment>Above the History list while the library&apos;s writes fail because the disk is full; %1 is the folder</comment>
        <translation>%1 のディスクがいっぱいのため、いまは履歴に何も新しく保存できません。そのディスクの空き容量を増やしてください。</translation>
    </message>
    <message>
        <source>Nothing is being saved to History: Velmora can&apos;t write to its files in %1 (%2). Make them writable, then restart Velmora.</source>
        <comment>History page when the library&apos;s files can&apos;t be written while its folder takes files; %1 is the folder, %2 the files&apos; names</comment>
        <translation>履歴には何も保存されていません。Velmora が %1 のファイル (%2) に書き込めません。これらのファイルを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>Nothing new is saved to History: Velmora can&apos;t write to its files in %1 (%2). Make them writable, then restart Velmora.</source>
        <comment>Above the History list when the library&apos;s files can&apos;t be written while its folder takes files, but can be read; %1 is the folder, %2 the files&apos; names</comment>
        <translation>履歴には何も新しく保存されません。Velmora が %1 のファイル (%2) に書き込めません。これらのファイルを書き込み可能にしてから Velmora を再起動してください。</translation>
    </message>
    <message>
        <source>Nothing new can be saved to History right now: Velmora can&apos;t write to its files in %1 (%2).</source>
        <comment>Above the History list while the library&apos;s writes fail because its files can&apos;t be written while its folder takes files; %1 is the folder, %2 the files&apos; names</comment>
        <translation>Velmora が %1 のファイル (%2) に書き込めないため、いまは履歴に何も新しく保存できません。</translation>
    </message>
</context>
</TS>
