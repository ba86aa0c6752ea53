/*
 * Holds the wording of the profile screens as shared constants, nearly all of it in Kazakh. Some
 * texts stand alone; others are fragments that the caller joins with a name, number, date or
 * reason. The fragments carry the spaces and punctuation of their joints, so they are concatenated
 * without a separator, and trimming one would run words together.
 */
#pragma once

#include <QString>

// The profile tab's texts.
namespace ProfileTexts {

// Inline constants in a header are one object for the whole program, however many sources include
// it, and QStringLiteral builds the string data at compile time.
inline const QString tabTitle = QStringLiteral("Профиль");
inline const QString homeTab = QStringLiteral("Басты бет");
inline const QString guestName = QStringLiteral("Кірмеген");
// A signed-in user with neither a name nor an e-mail address.
inline const QString unnamedUser = QStringLiteral("未登录");
inline const QString readerTag = QStringLiteral("Оқырман");
// The number follows directly: with 42 the line reads "ID: 42".
inline const QString idPrefix = QStringLiteral("ID: ");
inline const QString idCopied = QStringLiteral("ID көшірілді");
inline const QString versionPrefix = QStringLiteral("Нұсқа: ");

inline const QString loginPromptTitle = QStringLiteral("Кіргеннен кейін көбірек мазмұн");
// The adjacent literals form one string; the line break on screen comes from the \n and not from
// the split in the source.
inline const QString loginPromptText
    = QStringLiteral("Егер бұрын тіркелген болсаңыз, атыңызды және құпия сөзді жазып кіре аласыз,\n"
                     "Егер алғаш ашып отырсаңыз, алдымен тіркелуден өтіңіз...");
inline const QString login = QStringLiteral("Кіру");
inline const QString registration = QStringLiteral("Тіркелу");

inline const QString purchasedTitle = QStringLiteral("Сатып алғандарым");
inline const QString purchasedSubtitle = QStringLiteral("Сатып алған курстар мен кітаптар");
inline const QString savedTitle = QStringLiteral("Сақтағандарым");
inline const QString savedSubtitle = QStringLiteral("Сақталған мазмұндар");
inline const QString likedTitle = QStringLiteral("Ұнатқандарым");
inline const QString likedSubtitle = QStringLiteral("Ұнатқан мазмұндар");
inline const QString settingsTitle = QStringLiteral("Баптаулар");
inline const QString settingsSubtitle = QStringLiteral("Аккаунт баптаулары");
inline const QString deleteTitle = QStringLiteral("Аккаунтты жою");
inline const QString deleteSubtitle = QStringLiteral("Сервердегі есептік жазбаны толық өшіру");
inline const QString logoutTitle = QStringLiteral("Шығу");
inline const QString logoutSubtitle = QStringLiteral("Жүйеден шығу");

inline const QString appVersionPrefix = QStringLiteral("Қолданба нұсқасы: ");
// The version line's wordings: check running, nothing newer, newer one found.
inline const QString versionChecking = QStringLiteral("Нұсқа тексерілуде...");
inline const QString versionCurrent = QStringLiteral("Сізде ең жаңа нұсқа орнатылған");
// Ends in "v", so the version is appended without its own: "1.4.0" gives "v1.4.0".
inline const QString versionAvailablePrefix = QStringLiteral("Жаңа нұсқа қолжетімді: v");
inline const QString versionCurrentChip = QStringLiteral("Ең жаңа нұсқа");

inline const QString cancel = QStringLiteral("Болдырмау");
inline const QString logoutConfirm = QStringLiteral("Шығуды растау");
inline const QString loggedOut = QStringLiteral("Жүйеден шықтыңыз");
// The space closing the first literal separates two words once the literals are joined; it has to
// survive any rewrapping.
inline const QString deleteConfirm
    = QStringLiteral("Аккаунт жойылғаннан кейін профиль мен сервердегі жеке деректерді қалпына келтіру мүмкін "
                     "болмауы мүмкін. Жалғастырасыз ба?");
inline const QString deleteConfirmButton = QStringLiteral("Толық жою");
// The texts of a deletion in order: running, done, or failed with the reason after the colon.
inline const QString deleting = QStringLiteral("Аккаунт жойылуда...");
inline const QString deleted = QStringLiteral("Аккаунт толық жойылды");
inline const QString deleteFailedPrefix = QStringLiteral("Аккаунтты жою мүмкін болмады: ");
// A plain failure renders itself with this prefix.
inline const QString exceptionPrefix = QStringLiteral("Exception: ");

inline const QString readingNow = QStringLiteral("Оқып жатқан кітаптарым");
// Same wording as likedTitle, and the next one as savedTitle, yet separate constants: a change to
// one leaves the other as it is.
inline const QString likes = QStringLiteral("Ұнатқандарым");
inline const QString saved = QStringLiteral("Сақтағандарым");
inline const QString readCounter = QStringLiteral("Оқығандарым");
// A placeholder in place of a number, so that a count still loading is not mistaken for 0.
inline const QString statLoading = QStringLiteral("--");
// Says that no book has been downloaded yet; readingNothingLeft says that none remains.
inline const QString noReadingBooks = QStringLiteral("Жүктелген кітаптар әзірге жоқ");
// Leaves its bracket open: the caller adds the count and ")", so 3 books give a heading that ends
// in "(3)". The liked and saved sheet titles below work the same way.
inline const QString readingSheetTitle = QStringLiteral("Оқып жатқан кітаптарым (");
inline const QString readingNothingLeft = QStringLiteral("Жүктелген кітап қалмады");

inline const QString likedEmpty = QStringLiteral("Ұнатылған мақала әлі жоқ");
inline const QString savedEmpty = QStringLiteral("Сақталған мазмұн әлі жоқ");

// Each removal failure has two wordings, one named for the log and one without that mark. All four
// end in a colon and a space, ready for the reason.
inline const QString likedRemoveFailedLog = QStringLiteral("Ұнатылған мақаланы өшіру қатесі: ");
inline const QString savedRemoveFailedLog = QStringLiteral("Сақталған мақаланы өшіру қатесі: ");
inline const QString likedRemoveFailed = QStringLiteral("Ұнатылған мақаланы өшіру мүмкін болмады: ");
inline const QString savedRemoveFailed = QStringLiteral("Сақталған мақаланы өшіру мүмкін болмады: ");
// Starts with the closing quotation mark, so the caller supplies "«" and the title in front. The
// texts for the saved item, the removed book and the delete question are built alike.
inline const QString likedRemoved = QStringLiteral("» ұнатудан алынды");
inline const QString savedRemoved = QStringLiteral("» сақтаудан алынды");
inline const QString bookRemoved = QStringLiteral("» өшірілді");
inline const QString bookDeleteTitle = QStringLiteral("Кітапты өшіру");
inline const QString bookDeleteQuestion = QStringLiteral("» кітабын құрылғыдан өшірейік пе?");
inline const QString bookDeleteButton = QStringLiteral("Өшіру");
inline const QString likedSheetTitle = QStringLiteral("Ұнатылған мақалалар (");
inline const QString savedSheetTitle = QStringLiteral("Сақтағандарым (");
// For a list that has run empty, where savedEmpty speaks of one that has had nothing yet.
inline const QString savedNothingLeft = QStringLiteral("Сақталған мазмұн қалмады");
inline const QString downloadedBooksSection = QStringLiteral("Жүктелген кітаптар");
inline const QString savedArticlesSection = QStringLiteral("Сақталған мақалалар");
// The bullet parts the word from the date that is appended; the next text does the same for saved
// items.
inline const QString likedAt = QStringLiteral("Ұнатылды • ");
inline const QString savedAt = QStringLiteral("Сақталды • ");
inline const QString readProgress = QStringLiteral("Оқу прогресі: ");
inline const QString unlike = QStringLiteral("Ұнатудан алу");
inline const QString unsave = QStringLiteral("Сақтаудан алу");
inline const QString deleteBookTooltip = QStringLiteral("Кітапты өшіру");
inline const QString noAuthor = QStringLiteral("Автор көрсетілмеген");
inline const QString bookDeleteFailedPrefix = QStringLiteral("Кітапты өшіру мүмкін болмады: ");

inline const QString justStarted = QStringLiteral("Жаңа басталды");
// Brings its own percent sign and no leading space: 45 gives "45% оқылды". The texts around it,
// for a book just begun and one finished, take no number.
inline const QString percentReadSuffix = QStringLiteral("% оқылды");
inline const QString finished = QStringLiteral("Аяқталды");

// The media progress card.
inline const QString mediaTitle = QStringLiteral("Медия прогресі");
inline const QString mediaNote
    = QStringLiteral("Көру және тыңдау барысы локалда сақталады, сондықтан абонт кейін сол жерден жалғастыра алады.");
inline const QString mediaInProgress = QStringLiteral("Көруде/тыңдауда");
inline const QString mediaVideo = QStringLiteral("Видео");
inline const QString mediaAudio = QStringLiteral("Аудио");
inline const QString mediaCompleted = QStringLiteral("Аяқталған медия");
inline const QString mediaContinue = QStringLiteral("Жалғастырып көру/тыңдау");
// Says that no media progress has been gathered at all, while the next text says that nothing is
// left unfinished, which can also be true when everything was completed.
inline const QString mediaNothingYet = QStringLiteral("Медия прогресі әлі жиналмады");
inline const QString mediaNothingUnfinished
    = QStringLiteral("Аяқталмаған медия жоқ. Жаңа video/audio қарасаңыз, осында көрінеді.");
inline const QString mediaOpenFailedPrefix = QStringLiteral("Медияны ашу мүмкін болмады: ");

// The article action memories.
inline const QString paragraphsOf = QStringLiteral(" абзацтан ");
inline const QString paragraphsRead = QStringLiteral(" абзац оқылды");
inline const QString read = QStringLiteral("Оқылды");
// Follows a number of minutes and brings its own leading space: "8 мин қалды".
inline const QString minutesLeft = QStringLiteral(" мин қалды");

// The reader activity card.
inline const QString activityTitle = QStringLiteral("Абонт әрекеті");
inline const QString activityQuestion = QStringLiteral("Қанша пайыз Zelmora оқырманының алдындасыз?");
// Encloses the share together with the suffix below. Neither half has a percent sign, so the value
// brings it: "63%".
inline const QString aheadCaptionPrefix = QStringLiteral("Сіз Zelmora оқырмандарының ");
inline const QString aheadCaptionSuffix = QStringLiteral(" бөлігінен алдасыз.");
inline const QString rankPrefix = QStringLiteral("Рейтинг: ");
// The long explanation for a missing percentage; gaugePending is the one-word form.
inline const QString percentilePending = QStringLiteral("Есептелуде: пайыз тек нақты дерек келгенде көрсетіледі.");
inline const QString gaugeAhead = QStringLiteral("алдасыз");
inline const QString gaugePending = QStringLiteral("Есептелуде");
inline const QString gaugeNoValue = QStringLiteral("--");
// The 7 is part of the wording, so a list of another length needs this text changed with it.
inline const QString topReaders = QStringLiteral("Үздік 7 оқырман");
// Three pieces around two values: the interval in hours goes between the first and second, the
// time of the next refresh after the second.
inline const QString refreshEveryPrefix = QStringLiteral("Рейтинг әр ");
inline const QString refreshEveryMiddle = QStringLiteral(" сағат сайын жаңарады • Келесі жаңару: ");
inline const QString anonymousReader = QStringLiteral("Оқырман");
// This label and the two after it end in a space without a colon, so the number follows at once:
// "Мақала 9".
inline const QString readTotalPrefix = QStringLiteral("Оқығаны ");
inline const QString articlesPrefix = QStringLiteral("Мақала ");
inline const QString booksPrefix = QStringLiteral("Кітап ");
inline const QString memoriesTitle = QStringLiteral("Абонт әрекетіндегі естеліктер");
inline const QString noMemories = QStringLiteral("Әзірге әрекет естелігі жоқ");
inline const QString medalGold = QStringLiteral("Алтын");
inline const QString medalSilver = QStringLiteral("Күміс");
inline const QString medalBronze = QStringLiteral("Қола");

} // namespace ProfileTexts
