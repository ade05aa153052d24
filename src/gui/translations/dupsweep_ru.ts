<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>MessageBox</name>
    <message>
        <source>Do not ask again</source>
        <translation>Больше не спрашивать</translation>
    </message>
</context>
<context>
    <name>TFormDir</name>
    <message>
        <source>Выбор папки</source>
        <translation>Выбор папки</translation>
    </message>
    <message>
        <source>The volumes mounted: choosing one opens it</source>
        <translation>Подключённые тома: выбранный открывается</translation>
    </message>
    <message>
        <source>The open folder&apos;s path from the root down, then its subfolders: a click opens a folder</source>
        <translation>Путь открытой папки от корня, затем её подпапки: щелчок открывает папку</translation>
    </message>
    <message>
        <source>The files in the open folder</source>
        <translation>Файлы открытой папки</translation>
    </message>
    <message>
        <source>Выбранная папка</source>
        <translation>Выбранная папка</translation>
    </message>
    <message>
        <source>Add the chosen folder to the folder list</source>
        <translation>Добавить выбранную папку в список папок</translation>
    </message>
    <message>
        <source>Принять</source>
        <translation>Принять</translation>
    </message>
    <message>
        <source>Close without adding a folder</source>
        <translation>Закрыть, не добавляя папку</translation>
    </message>
    <message>
        <source>Отказаться</source>
        <translation>Отказаться</translation>
    </message>
</context>
<context>
    <name>TFormPD</name>
    <message>
        <source>searching and removing reiterative files (поиск и удаление повторяющихся файлов)</source>
        <translation>Поиск и удаление повторяющихся файлов</translation>
    </message>
    <message>
        <source>Dir</source>
        <translation>Папки</translation>
    </message>
    <message>
        <source>The folders searched for duplicate files</source>
        <translation>Папки, в которых ищутся повторяющиеся файлы</translation>
    </message>
    <message>
        <source>Choose a folder and add it to the folders searched</source>
        <translation>Выбрать папку и добавить её к папкам поиска</translation>
    </message>
    <message>
        <source>Add (добав. папку)</source>
        <translation>Добавить папку</translation>
    </message>
    <message>
        <source>Take the selected folder off the list; nothing on disk changes</source>
        <translation>Убрать выбранную папку из списка; на диске ничего не меняется</translation>
    </message>
    <message>
        <source>Del(удал. папку)</source>
        <translation>Убрать папку</translation>
    </message>
    <message>
        <source>Empty the folder list; nothing on disk changes</source>
        <translation>Очистить список папок; на диске ничего не меняется</translation>
    </message>
    <message>
        <source>Dir Del All (удал.все)</source>
        <translation>Убрать все папки</translation>
    </message>
    <message>
        <source>Masks</source>
        <translation>Маски</translation>
    </message>
    <message>
        <source>File name patterns, one a line, such as *.jpg: only files that match one are searched</source>
        <translation>Маски имён файлов, по одной в строке, например *.jpg: ищутся только подходящие файлы</translation>
    </message>
    <message>
        <source>Save the patterns to a file</source>
        <translation>Сохранить маски в файл</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохр.</translation>
    </message>
    <message>
        <source>Load the patterns from a file</source>
        <translation>Загрузить маски из файла</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Загр.</translation>
    </message>
    <message>
        <source>Search the folders below each listed folder too</source>
        <translation>Искать и во вложенных папках каждой папки списка</translation>
    </message>
    <message>
        <source>+SubDir</source>
        <translation>С подпапками</translation>
    </message>
    <message>
        <source>Dubl</source>
        <translation>Повторы</translation>
    </message>
    <message>
        <source>Each copy found, beside the file it duplicates, which is kept. Double-click opens a copy, Delete removes it</source>
        <translation>Каждая найденная копия рядом с файлом, который она повторяет и который остаётся. Двойной щелчок открывает копию, Delete удаляет её</translation>
    </message>
    <message>
        <source>How many copies are listed and how much room they take</source>
        <translation>Сколько копий в списке и сколько места они занимают</translation>
    </message>
    <message>
        <source>Statistika</source>
        <translation>Статистика</translation>
    </message>
    <message>
        <source>Remove the selected copy as the action chosen below says</source>
        <translation>Убрать выбранную копию так, как велит действие, выбранное внизу</translation>
    </message>
    <message>
        <source>Del (удалить файл)</source>
        <translation>Удалить файл</translation>
    </message>
    <message>
        <source>Remove every listed copy as the action chosen below says. Right-click: whether to ask first</source>
        <translation>Убрать все копии списка так, как велит действие, выбранное внизу. Правый щелчок: спрашивать ли сначала</translation>
    </message>
    <message>
        <source>Del All (удалить все)</source>
        <translation>Удалить все файлы</translation>
    </message>
    <message>
        <source>Kontrol</source>
        <translation>Управление</translation>
    </message>
    <message>
        <source>Minutes from one timed pass to the next</source>
        <translation>Минуты от одного поиска по времени до следующего</translation>
    </message>
    <message>
        <source>min</source>
        <translation>мин</translation>
    </message>
    <message>
        <source>Close the window</source>
        <translation>Закрыть окно</translation>
    </message>
    <message>
        <source>E&amp;xit (Выход)</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>Start the timed mode: every so many minutes a pass, and the listed copies removed as the action says</source>
        <translation>Запустить работу по времени: через каждые столько минут поиск и удаление найденных копий так, как велит действие</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Пуск</translation>
    </message>
    <message>
        <source>Stop the timed mode, or the pass or removal under way</source>
        <translation>Остановить работу по времени или идущий поиск или удаление</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>Search the listed folders once; nothing is removed</source>
        <translation>Один раз поискать в папках списка; ничего не удаляется</translation>
    </message>
    <message>
        <source>Start One</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>While the timed mode runs, remove a copy as soon as it arrives and is quiet; the timed passes still run</source>
        <translation>Пока работает режим по таймеру, убирать копию сразу, как только она появилась и перестала меняться; проходы по таймеру идут по-прежнему</translation>
    </message>
    <message>
        <source>instant</source>
        <translation>Сразу</translation>
    </message>
</context>
<context>
    <name>TextFileDialog</name>
    <message>
        <source>Encoding:</source>
        <translation>Кодировка:</translation>
    </message>
    <message>
        <source>Offered as other programs offer it: masks are read and written as the bytes they are</source>
        <translation>Как у других программ: маски читаются и пишутся байт в байт</translation>
    </message>
</context>
<context>
    <name>dupsweep::gui::DuplicateListModel</name>
    <message>
        <source>kept: %1</source>
        <translation>оставлен: %1</translation>
    </message>
    <message>
        <source>%1 bytes at the search</source>
        <translation>%1 байт при поиске</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копия</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Kept file (its original)</source>
        <translation>Оставленный файл (оригинал)</translation>
    </message>
</context>
<context>
    <name>dupsweep::gui::TFormDir</name>
    <message>
        <source>The folder Accept adds: type or paste a path, Enter opens it</source>
        <translation>Папка, которую добавит «Принять»: путь можно ввести или вставить, Enter открывает его</translation>
    </message>
</context>
<context>
    <name>dupsweep::gui::TFormPD</name>
    <message>
        <source>1 byte</source>
        <translation>1 байт</translation>
    </message>
    <message numerus="yes">
        <source>%n bytes</source>
        <translation>
            <numerusform>%n байт</numerusform>
            <numerusform>%n байта</numerusform>
            <numerusform>%n байт</numerusform>
        </translation>
    </message>
    <message>
        <source>Not deleted: %1</source>
        <translation>Не удалён: %1</translation>
    </message>
    <message>
        <source>Not trashed: %1</source>
        <translation>Не перемещён в корзину: %1</translation>
    </message>
    <message>
        <source>Not linked: %1</source>
        <translation>Не заменён жёсткой ссылкой: %1</translation>
    </message>
    <message>
        <source>Not cloned: %1</source>
        <translation>Не заменён клоном: %1</translation>
    </message>
    <message>
        <source>already listed: %1</source>
        <translation>Уже в списке: %1</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 файл</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n файл</numerusform>
            <numerusform>%n файла</numerusform>
            <numerusform>%n файлов</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete %1 permanently?</source>
        <translation>Удалить %1 безвозвратно?</translation>
    </message>
    <message>
        <source>Move %1 to the trash?</source>
        <translation>Переместить %1 в корзину?</translation>
    </message>
    <message>
        <source>Replace %1 by hard links to the files they duplicate?</source>
        <translation>Заменить %1 жёсткими ссылками на файлы, которые они повторяют?</translation>
    </message>
    <message>
        <source>Replace %1 by clones of the files they duplicate?</source>
        <translation>Заменить %1 клонами файлов, которые они повторяют?</translation>
    </message>
    <message>
        <source>Cannot open %1: no program is set to open it.</source>
        <translation>Не удаётся открыть %1: для него не задана программа.</translation>
    </message>
    <message>
        <source>%1 could not be read</source>
        <translation>Не прочитано: %1</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... и ещё %1</translation>
    </message>
    <message>
        <source>kept: %1</source>
        <translation>оставлен: %1</translation>
    </message>
    <message>
        <source>%1 folders</source>
        <translation>Папок: %1</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалять</translation>
    </message>
    <message>
        <source>To the trash</source>
        <translation>В корзину</translation>
    </message>
    <message>
        <source>Hard link</source>
        <translation>Жёсткая ссылка</translation>
    </message>
    <message>
        <source>Reflink</source>
        <translation>Клон (reflink)</translation>
    </message>
    <message>
        <source>Unknown: %1</source>
        <translation>Неизвестно: %1</translation>
    </message>
    <message>
        <source>What Del, Del All and the timed mode do with a copy: delete it for good, move it to the trash, or replace it by a hard link to, or a clone of, the file it duplicates</source>
        <translation>Что «Удалить файл», «Удалить все файлы» и работа по времени делают с копией: удаляют насовсем, перемещают в корзину или заменяют жёсткой ссылкой на повторяемый файл или его клоном</translation>
    </message>
    <message>
        <source>Ask before Del All</source>
        <translation>Спрашивать перед «Удалить все файлы»</translation>
    </message>
    <message>
        <source>About dupsweep</source>
        <translation>О программе dupsweep</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>As designed (English and Russian)</source>
        <translation>Как задумано (английский и русский)</translation>
    </message>
    <message>
        <source>Time to the next timed pass, in minutes and seconds</source>
        <translation>Время до следующего поиска по времени, в минутах и секундах</translation>
    </message>
    <message>
        <source>What the window is doing, and the outcome of the last pass</source>
        <translation>Что делает окно и чем кончился последний поиск</translation>
    </message>
    <message>
        <source>The outcome of the last pass or removal, whole</source>
        <translation>Итог последнего поиска или удаления целиком</translation>
    </message>
    <message>
        <source>Folders listed so far</source>
        <translation>Сколько папок уже просмотрено</translation>
    </message>
    <message>
        <source>Time the pass is likely to take yet</source>
        <translation>Сколько ещё, вероятно, продлится поиск</translation>
    </message>
    <message>
        <source>Candidates read so far, and those the index showed different unread</source>
        <translation>Сколько файлов уже прочитано и сколько индекс показал различными без чтения</translation>
    </message>
    <message>
        <source>How far the pass has come</source>
        <translation>Сколько поиска уже пройдено</translation>
    </message>
    <message>
        <source>The folders and files the last pass could not read</source>
        <translation>Папки и файлы, которые последний поиск не смог прочитать</translation>
    </message>
    <message>
        <source>Nothing removed: the action &quot;%1&quot; of Options.txt is unknown. Choose what to do with the copies.</source>
        <translation>Ничего не убрано: действие «%1» из Options.txt неизвестно. Выберите, что делать с копиями.</translation>
    </message>
    <message>
        <source>Finds files with identical content in folders and removes the surplus copies.</source>
        <translation>Находит в папках файлы с одинаковым содержимым и удаляет лишние копии.</translation>
    </message>
    <message>
        <source>Licence: GPL-3.0-or-later (GNU General Public License, version 3 or any later version). There is no warranty.</source>
        <translation>Лицензия: GPL-3.0-or-later (GNU General Public License, версия 3 или любая более поздняя). Без каких-либо гарантий.</translation>
    </message>
    <message>
        <source>Removed on arrival, %1 s after its last change: %2</source>
        <translation>Убрано по прибытии, через %1 с после последнего изменения: %2</translation>
    </message>
    <message>
        <source>Folders followed for arrivals: %1</source>
        <translation>Папок под наблюдением: %1</translation>
    </message>
    <message>
        <source>Kept on arrival: %1: %2</source>
        <translation>Оставлено по прибытии: %1: %2</translation>
    </message>
</context>
</TS>
