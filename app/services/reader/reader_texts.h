/*
 * Keeps the reader's user-visible strings, mostly Kazakh, in one place as inline constants, so the
 * files that include it share one object for each. Some are whole messages or labels, some are
 * prefixes that end ready for a detail to follow, and some hold numbered places for QString::arg.
 * A change to a prefix's ending or to a numbered place therefore affects the code that completes
 * it.
 */
#pragma once

#include <QString>

// User texts of the book reader.
namespace ReaderTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString contentNotFound = u"Кітап мазмұны табылмады"_s;
inline const QString invalidSize = u"Кітап көлемі жарамсыз."_s;
// Kept as the content format's own message: readers and logs compare it.
inline const QString segmentsListMissing = u"无法找到segments数组"_s;
// Bad encoding and bad JSON have separate messages, so a file whose bytes are not UTF-8 can be
// told from one that does not parse.
inline const QString invalidEncoding = u"Кітап файлы UTF-8 мәтіні емес."_s;
inline const QString invalidJson = u"Кітап файлы JSON пішімінде емес."_s;
// Ends in a colon and a space, so the error's detail can follow directly.
inline const QString readErrorPrefix = u"Кітапты оқуда қателік: "_s;
// The two line feeds put an empty line between this sentence and whatever is appended.
inline const QString openFailedPrefix = u"Кітапты ашу мүмкін болмады.\n\n"_s;
// ReaderImagePreloader::probe writes this to the debug log when the picture server's test answers
// false.
inline const QString imageServerUnreachable = u"Сурет серверіне қосылу мүмкін болмады"_s;
inline const QString submitInProgress = u"Өзгерістер жіберіліп жатыр, күте тұрыңыз"_s;
inline const QString loading = u"Кітап жүктелуде…"_s;
inline const QString back = u"Артқа"_s;
// The place %1 takes the number of segments and must survive any rewording.
inline const QString segmentCount = u"Бөлімдер саны: %1"_s;
// The labels from here to removeUnderline are the ones ReaderSegmentActions::itemsFor puts into a
// segment's menu.
inline const QString edit = u"Өзгерту"_s;
inline const QString replaceImage = u"Суретті ауыстыру"_s;
inline const QString deleteSegment = u"Өшіру"_s;
inline const QString bulkDelete = u"Көп мөлшерде өшіру"_s;
inline const QString copy = u"Көшіру"_s;
inline const QString underline = u"Астын сызу"_s;
inline const QString removeUnderline = u"Астын сызуды алып тастау"_s;
inline const QString textCopied = u"Мәтін көшірілді"_s;
inline const QString segmentsSaveFailedPrefix = u"Сегменттерді сақтау кезінде қателік: "_s;
inline const QString upload = u"Upload"_s;

// The top bar, the mode switch and the page dock.
inline const QString settings = u"Теңшеулер"_s;
inline const QString contents = u"Мазмұны"_s;
inline const QString addBookmark = u"Бетбелгі қосу"_s;
inline const QString bookmarks = u"Бетбелгілер"_s;
inline const QString searchBook = u"Кітаптан іздеу"_s;
inline const QString searchAndReplaceBook = u"Кітаптан іздеу және ауыстыру"_s;
inline const QString scrollMode = u"Айналдыру"_s;
inline const QString scrollModeTooltip = u"Айналдыру режимі"_s;
inline const QString pageMode = u"Парақтау"_s;
inline const QString pageModeTooltip = u"Кітап режимі"_s;
inline const QString previousPage = u"Алдыңғы бет"_s;
inline const QString nextPage = u"Келесі бет"_s;
// Page, page count, percent.
inline const QString pageLabel = u"Бет %1 / %2  ·  %3%"_s;

// The contents and bookmarks panels.
inline const QString noContents = u"Мазмұн жоқ"_s;
inline const QString noBookmarks = u"Бетбелгі жоқ"_s;
inline const QString close = u"Жабу"_s;

} // namespace ReaderTexts
