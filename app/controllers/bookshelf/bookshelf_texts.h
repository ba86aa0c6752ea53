/*
 * Holds the fixed wording of the bookshelf screen as shared string constants, with no logic of its
 * own. Whole sentences stand alone, while names ending in Prefix, Middle or Suffix are pieces to
 * be joined with a value such as a count, a title or an error. The spaces, colons and quotation
 * marks at the edges of those pieces belong to the finished sentence, so trimming one runs words
 * together. Being inline, each constant is one object for the whole program, however many sources
 * include it.
 */
#pragma once

#include <QString>

// Texts of the bookshelf screen, in Cyrillic: the screen shows them in the reader's script. A few technical lines
// stay in the language they were written in.
namespace BookshelfTexts {

using namespace Qt::Literals::StringLiterals;

// The _s literal makes a QString over data stored in the binary, so the text is not copied to the
// heap at startup and copies of the constant stay cheap.
inline const QString myBooksTitle = u"Менің кітаптарым"_s;
inline const QString defaultTitle = u"Кітаптар"_s;

// ---- data and refresh ----
inline const QString autoRepairRunning = u"Ескі storage/cache автоматты тазалануда..."_s;
inline const QString autoRepairDone = u"Кэш тазаланды. Қайта жүктелуде..."_s;
// Ends in a colon and a space, so the error text can follow directly.
inline const QString autoRepairFailedPrefix = u"Авто тазалау қатесі: "_s;
inline const QString chinaDetected = u"Қытай IP анықталды. Тұрақты оқу үшін қажет кітапты офлайн жүктей аласыз."_s;
inline const QString reportSent = u"Қате туралы хабар жіберілді"_s;
inline const QString reportNotSent = u"Қате туралы хабар жіберілмеді"_s;

// ---- downloads ----
inline const QString downloadStarted = u"Жүктеу басталды..."_s;
inline const QString contentDownloading = u"Кітап мазмұны жүктелуде..."_s;
inline const QString preparing = u"Кітап дайындалуда..."_s;
inline const QString bookReady = u"Кітап дайын"_s;
inline const QString storageRestricted = u"Құрылғы storage рұқсаты шектеулі"_s;
inline const QString noBook = u"Кітап жоқ"_s;
inline const QString downloadFailed = u"Кітапты түсіруде қателік байқалды"_s;
inline const QString retry = u"Қайталау"_s;
// Encloses a count together with bulkStartedSuffix: 12 gives "Барлығы 12 кітап жүктелуде...". Both
// spaces around the number come from the pieces.
inline const QString bulkStartedPrefix = u"Барлығы "_s;
inline const QString bulkStartedSuffix = u" кітап жүктелуде..."_s;
// The sentence opens with the count, so there is no prefix to go with it: 12 gives "12 кітап
// жүктелді".
inline const QString bulkDoneSuffix = u" кітап жүктелді"_s;
// Worded to stand between two counts, the loaded books and those that can be tried again: 10 and 2
// give "10 кітап жүктелді. 2 кітапты қайта жүктеуге болады."
inline const QString bulkPartialMiddle = u" кітап жүктелді. "_s;
inline const QString bulkPartialSuffix = u" кітапты қайта жүктеуге болады."_s;
inline const QString allAlreadyDownloaded = u"Барлық кітап әлдеқашан жүктелген"_s;

// ---- deletion ----
inline const QString deleteTitle = u"Кітапты өшіру"_s;
// Between «, the title and this.
inline const QString deleteQuestionSuffix = u"» кітабын өшіргіңіз келе ме? Барлық жүктелген файлдар өшіріледі."_s;
inline const QString cancel = u"Болдырмау"_s;
inline const QString deleteAction = u"Өшіру"_s;
// Begins with the closing quotation mark, like the delete question, so « and the title have to
// come before it.
inline const QString deletedSuffix = u"» кітабы өшірілді"_s;
inline const QString deleteFailedPrefix = u"Кітапты өшіруде қателік: "_s;
inline const QString clearAllTitle = u"Барлық кітапты өшіру"_s;
// Needs a count in front: 5 gives "5 кітапты толық өшіргіңіз келе ме?"
inline const QString clearAllQuestionSuffix = u" кітапты толық өшіргіңіз келе ме?"_s;
inline const QString allDeleted = u"Барлық кітаптар өшірілді"_s;

// ---- view ----
inline const QString exportTooltip = u"Барлық кітап мұқабасын Downloads қалтасына сақтау"_s;
inline const QString cacheTooltip = u"Кэш басқару"_s;
inline const QString refreshTooltip = u"Жаңалау"_s;
inline const QString jobNeedsAttention = u"Қайта көру"_s;
inline const QString jobUploadingPrefix = u"Uploading "_s;
inline const QString jobFailed = u"Процесс қате аяқталды"_s;
inline const QString jobStalled = u"Job тоқтап қалды"_s;
inline const QString jobWaiting = u"Күте тұрыңыз, процесс аяқталады"_s;
inline const QString clearAllButton = u"Барлық кітаптаы тазалау"_s;
inline const QString downloadAllButton = u"Барлық кітапты жүктеу"_s;
inline const QString bulkCaption = u"Интернет қолжетімсіз жерде де еркін кітап оқу үшін..."_s;
inline const QString categoriesHeading = u"Кітап санаттары"_s;
inline const QString allCategories = u"Барлығы"_s;
inline const QString slowNetwork = u"Желі баяу, кітап сөресі ұзақ жүктеліп жатыр"_s;
inline const QString reload = u"Қайта жүктеу"_s;
inline const QString offlineEmpty = u"Оффлайн. Бұрын жүктелген дерек жоқ."_s;
inline const QString noBooks = u"Кітап табылмады"_s;
inline const QString noBooksInCategory = u"Бұл санатта кітап табылмады"_s;
// The same word as refreshTooltip in a constant of its own, so a change to one does not reach the
// other.
inline const QString refresh = u"Жаңалау"_s;
inline const QString reportIssue = u"Қате туралы хабарлау"_s;
inline const QString reportSending = u"Жіберілуде..."_s;
inline const QString authorPrefix = u"Автор: "_s;
inline const QString unknownAuthor = u"Жазушы"_s;
inline const QString noContentBadge = u"Мазмұн жоқ"_s;
inline const QString downloadButton = u"Түсіру"_s;
inline const QString deleteTooltip = u"Өшіру"_s;
inline const QString pagesReading = u"Жүктелуде..."_s;
// Goes before a page count, with pagesSuffix after it: 40 gives "Оқылғаны: 40 бет".
inline const QString pagesReadPrefix = u"Оқылғаны: "_s;
inline const QString pagesSuffix = u" бет"_s;

// ---- cache dialog ----
inline const QString cacheTitle = u"Кэшті басқару"_s;
inline const QString cacheSizePrefix = u"Кэш көлемі: "_s;
inline const QString cacheFilesPrefix = u"Файл саны: "_s;
inline const QString cacheUsagePrefix = u"Қолданылуы: "_s;
inline const QString cacheNote = u"Кэште барлық жүктелген сурет файлдары сақталады."_s;
inline const QString cacheClear = u"Кэшті тазалау"_s;
inline const QString cacheClose = u"Жабу"_s;
inline const QString cacheCleared = u"Кэш тазаланды"_s;
// What the dialog shows for a figure an empty statistics answer lacks.
inline const QString missingValue = u"—"_s;

// ---- export ----
inline const QString exportNoBooks = u"Сақтауға кітап табылмады"_s;
inline const QString exportPermissionDenied = u"Галереяға сақтауға рұқсат берілмеді"_s;
inline const QString exportListNotReady = u"Кітап тізімі дайын емес"_s;
inline const QString exportNoArea = u"Скриншот аймағы табылмады"_s;
inline const QString exportCaptureFailed = u"Скриншот алу сәтсіз"_s;
inline const QString exportSaved = u"Кітап сөресінің скриншоты Downloads қалтасына сақталды"_s;
inline const QString exportSaveFailed = u"Downloads қалтасына сақтау сәтсіз"_s;
// The limit is spelled out in the sentence, so a change of the limit has to be made here by hand
// as well.
inline const QString exportTooLarge = u"Скриншот тым үлкен: 256 MiB шегінен асады"_s;
inline const QString exportFailedPrefix = u"Сақтау қатесі: "_s;

} // namespace BookshelfTexts
