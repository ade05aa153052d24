<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MessageBox</name>
    <message>
        <source>Do not ask again</source>
        <translation>Do not ask again</translation>
    </message>
</context>
<context>
    <name>TFormDir</name>
    <message>
        <source>Выбор папки</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>The volumes mounted: choosing one opens it</source>
        <translation>The volumes mounted: choosing one opens it</translation>
    </message>
    <message>
        <source>The open folder&apos;s path from the root down, then its subfolders: a click opens a folder</source>
        <translation>The open folder&apos;s path from the root down, then its subfolders: a click opens a folder</translation>
    </message>
    <message>
        <source>The files in the open folder</source>
        <translation>The files in the open folder</translation>
    </message>
    <message>
        <source>Выбранная папка</source>
        <translation>Chosen folder</translation>
    </message>
    <message>
        <source>Add the chosen folder to the folder list</source>
        <translation>Add the chosen folder to the folder list</translation>
    </message>
    <message>
        <source>Принять</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>Close without adding a folder</source>
        <translation>Close without adding a folder</translation>
    </message>
    <message>
        <source>Отказаться</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TFormPD</name>
    <message>
        <source>searching and removing reiterative files (поиск и удаление повторяющихся файлов)</source>
        <translation>Find and remove duplicate files</translation>
    </message>
    <message>
        <source>Dir</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>The folders searched for duplicate files</source>
        <translation>The folders searched for duplicate files</translation>
    </message>
    <message>
        <source>Choose a folder and add it to the folders searched</source>
        <translation>Choose a folder and add it to the folders searched</translation>
    </message>
    <message>
        <source>Add (добав. папку)</source>
        <translation>Add folder</translation>
    </message>
    <message>
        <source>Take the selected folder off the list; nothing on disk changes</source>
        <translation>Take the selected folder off the list; nothing on disk changes</translation>
    </message>
    <message>
        <source>Del(удал. папку)</source>
        <translation>Remove folder</translation>
    </message>
    <message>
        <source>Empty the folder list; nothing on disk changes</source>
        <translation>Empty the folder list; nothing on disk changes</translation>
    </message>
    <message>
        <source>Dir Del All (удал.все)</source>
        <translation>Remove all folders</translation>
    </message>
    <message>
        <source>Masks</source>
        <translation>Patterns</translation>
    </message>
    <message>
        <source>File name patterns, one a line, such as *.jpg: only files that match one are searched</source>
        <translation>File name patterns, one a line, such as *.jpg: only files that match one are searched</translation>
    </message>
    <message>
        <source>Save the patterns to a file</source>
        <translation>Save the patterns to a file</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Load the patterns from a file</source>
        <translation>Load the patterns from a file</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Search the folders below each listed folder too</source>
        <translation>Search the folders below each listed folder too</translation>
    </message>
    <message>
        <source>+SubDir</source>
        <translation>With subfolders</translation>
    </message>
    <message>
        <source>Dubl</source>
        <translation>Duplicates</translation>
    </message>
    <message>
        <source>Each copy found, beside the file it duplicates, which is kept. Double-click opens a copy, Delete removes it</source>
        <translation>Each copy found, beside the file it duplicates, which is kept. Double-click opens a copy, Delete removes it</translation>
    </message>
    <message>
        <source>How many copies are listed and how much room they take</source>
        <translation>How many copies are listed and how much room they take</translation>
    </message>
    <message>
        <source>Statistika</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>Remove the selected copy as the action chosen below says</source>
        <translation>Remove the selected copy as the action chosen below says</translation>
    </message>
    <message>
        <source>Del (удалить файл)</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>Remove every listed copy as the action chosen below says. Right-click: whether to ask first</source>
        <translation>Remove every listed copy as the action chosen below says. Right-click: whether to ask first</translation>
    </message>
    <message>
        <source>Del All (удалить все)</source>
        <translation>Delete all files</translation>
    </message>
    <message>
        <source>Kontrol</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>Minutes from one timed pass to the next</source>
        <translation>Minutes from one timed pass to the next</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>Close the window</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>E&amp;xit (Выход)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Start the timed mode: every so many minutes a pass, and the listed copies removed as the action says</source>
        <translation>Start the timed mode: every so many minutes a pass, and the listed copies removed as the action says</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop the timed mode, or the pass or removal under way</source>
        <translation>Stop the timed mode, or the pass or removal under way</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Search the listed folders once; nothing is removed</source>
        <translation>Search the listed folders once; nothing is removed</translation>
    </message>
    <message>
        <source>Start One</source>
        <translation>Search once</translation>
    </message>
    <message>
        <source>While the timed mode runs, remove a copy as soon as it arrives and is quiet; the timed passes still run</source>
        <translation>While the timed mode runs, remove a copy as soon as it arrives and has settled; the timed passes still run</translation>
    </message>
    <message>
        <source>instant</source>
        <translation>Instant</translation>
    </message>
</context>
<context>
    <name>TextFileDialog</name>
    <message>
        <source>Encoding:</source>
        <translation>Encoding:</translation>
    </message>
    <message>
        <source>Offered as other programs offer it: masks are read and written as the bytes they are</source>
        <translation>Offered as other programs offer it: masks are read and written as the bytes they are</translation>
    </message>
</context>
<context>
    <name>dupsweep::gui::DuplicateListModel</name>
    <message>
        <source>kept: %1</source>
        <translation>kept: %1</translation>
    </message>
    <message>
        <source>%1 bytes at the search</source>
        <translation>%1 bytes at the search</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Kept file (its original)</source>
        <translation>Kept file (its original)</translation>
    </message>
</context>
<context>
    <name>dupsweep::gui::TFormDir</name>
    <message>
        <source>The folder Accept adds: type or paste a path, Enter opens it</source>
        <translation>The folder Accept adds: type or paste a path, Enter opens it</translation>
    </message>
</context>
<context>
    <name>dupsweep::gui::TFormPD</name>
    <message>
        <source>1 byte</source>
        <translation>1 byte</translation>
    </message>
    <message numerus="yes">
        <source>%n bytes</source>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
    </message>
    <message>
        <source>Not deleted: %1</source>
        <translation>Not deleted: %1</translation>
    </message>
    <message>
        <source>Not trashed: %1</source>
        <translation>Not moved to the trash: %1</translation>
    </message>
    <message>
        <source>Not linked: %1</source>
        <translation>Not replaced by a hard link: %1</translation>
    </message>
    <message>
        <source>Not cloned: %1</source>
        <translation>Not replaced by a clone: %1</translation>
    </message>
    <message>
        <source>already listed: %1</source>
        <translation>Already listed: %1</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 file</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete %1 permanently?</source>
        <translation>Delete %1 permanently?</translation>
    </message>
    <message>
        <source>Move %1 to the trash?</source>
        <translation>Move %1 to the trash?</translation>
    </message>
    <message>
        <source>Replace %1 by hard links to the files they duplicate?</source>
        <translation>Replace %1 by hard links to the files they duplicate?</translation>
    </message>
    <message>
        <source>Replace %1 by clones of the files they duplicate?</source>
        <translation>Replace %1 by clones of the files they duplicate?</translation>
    </message>
    <message>
        <source>Cannot open %1: no program is set to open it.</source>
        <translation>Cannot open %1: no program is set to open it.</translation>
    </message>
    <message>
        <source>%1 could not be read</source>
        <translation>%1 could not be read</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... and %1 more</translation>
    </message>
    <message>
        <source>kept: %1</source>
        <translation>kept: %1</translation>
    </message>
    <message>
        <source>%1 folders</source>
        <translation>%1 folders</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>To the trash</source>
        <translation>To the trash</translation>
    </message>
    <message>
        <source>Hard link</source>
        <translation>Hard link</translation>
    </message>
    <message>
        <source>Reflink</source>
        <translation>Clone (reflink)</translation>
    </message>
    <message>
        <source>Unknown: %1</source>
        <translation>Unknown: %1</translation>
    </message>
    <message>
        <source>What Del, Del All and the timed mode do with a copy: delete it for good, move it to the trash, or replace it by a hard link to, or a clone of, the file it duplicates</source>
        <translation>What Delete file, Delete all files and the timed mode do with a copy: delete it for good, move it to the trash, or replace it by a hard link to, or a clone of, the file it duplicates</translation>
    </message>
    <message>
        <source>Ask before Del All</source>
        <translation>Ask before Delete all files</translation>
    </message>
    <message>
        <source>About dupsweep</source>
        <translation>About dupsweep</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>As designed (English and Russian)</source>
        <translation>As designed (English and Russian)</translation>
    </message>
    <message>
        <source>Time to the next timed pass, in minutes and seconds</source>
        <translation>Time to the next timed pass, in minutes and seconds</translation>
    </message>
    <message>
        <source>What the window is doing, and the outcome of the last pass</source>
        <translation>What the window is doing, and the outcome of the last pass</translation>
    </message>
    <message>
        <source>The outcome of the last pass or removal, whole</source>
        <translation>The outcome of the last pass or removal, whole</translation>
    </message>
    <message>
        <source>Folders listed so far</source>
        <translation>Folders listed so far</translation>
    </message>
    <message>
        <source>Time the pass is likely to take yet</source>
        <translation>Time the pass is likely to take yet</translation>
    </message>
    <message>
        <source>Candidates read so far, and those the index showed different unread</source>
        <translation>Candidates read so far, and those the index showed different unread</translation>
    </message>
    <message>
        <source>How far the pass has come</source>
        <translation>How far the pass has come</translation>
    </message>
    <message>
        <source>The folders and files the last pass could not read</source>
        <translation>The folders and files the last pass could not read</translation>
    </message>
    <message>
        <source>Nothing removed: the action &quot;%1&quot; of Options.txt is unknown. Choose what to do with the copies.</source>
        <translation>Nothing removed: the action &quot;%1&quot; of Options.txt is unknown. Choose what to do with the copies.</translation>
    </message>
    <message>
        <source>Finds files with identical content in folders and removes the surplus copies.</source>
        <translation>Finds files with identical content in folders and removes the surplus copies.</translation>
    </message>
    <message>
        <source>Licence: GPL-3.0-or-later (GNU General Public License, version 3 or any later version). There is no warranty.</source>
        <translation>Licence: GPL-3.0-or-later (GNU General Public License, version 3 or any later version). There is no warranty.</translation>
    </message>
    <message>
        <source>Removed on arrival, %1 s after its last change: %2</source>
        <translation>Removed on arrival, %1 s after its last change: %2</translation>
    </message>
    <message>
        <source>Folders followed for arrivals: %1</source>
        <translation>Folders followed for arrivals: %1</translation>
    </message>
    <message>
        <source>Kept on arrival: %1: %2</source>
        <translation>Kept on arrival: %1: %2</translation>
    </message>
</context>
</TS>
