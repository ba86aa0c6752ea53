/*
 * Holds the home tab's wording, mostly in Kazakh, as shared string constants with no logic of its
 * own. Some are whole labels or messages, while others are fragments shaped to be joined with a
 * number, a title or an error text, so their leading and trailing spaces are part of the wording.
 * Each constant is inline, so every source that includes the header shares one object, and
 * QStringLiteral lays out the characters at compile time, so copying a constant does not copy its
 * text.
 */
#pragma once

#include <QString>

// The texts of the home tab's discovery view, its shelves, the slow-network card and the page's screenshot.
namespace HomeDiscoveryTexts {

inline const QString brand = QStringLiteral("zelmora");
// The wording names the action and not the state: it offers to turn the sound off, so it fits
// while the sound is on. The next text is its opposite.
inline const QString soundOff = QStringLiteral("Ауысу дыбысын өшіру");
inline const QString soundOn = QStringLiteral("Ауысу дыбысын қосу");
inline const QString more = QStringLiteral("Қосымша");
inline const QString savePage = QStringLiteral("Бетті сақтау");
inline const QString searchHint = QStringLiteral("Кітап, автор, мақала іздеу");
inline const QString tabMain = QStringLiteral("Басты");
inline const QString tabCatalog = QStringLiteral("Каталог");
inline const QString tabMyBooks = QStringLiteral("Менің кітаптарым");

// Ends in a separator and a space, so the text that follows can be appended directly.
inline const QString dailyPickPrefix = QStringLiteral("Бүгінгі ұсынылым · ");
inline const QString aiPick = QStringLiteral("AI іріктеуі");
inline const QString dayPick = QStringLiteral("Күннің таңдауы");
inline const QString dailyFallback = QStringLiteral("Жаңа ой мен жаңа шығармаға бүгін бір қадам.");
inline const QString read = QStringLiteral("Оқу");

inline const QString continueTitle = QStringLiteral("Жалғастыру");
inline const QString continueSubtitle = QStringLiteral("Сақталған жерден жалғастырыңыз.");
// Starts with the percent sign and no space, so the number goes straight in front: 42 gives "42%
// оқылды".
inline const QString percentRead = QStringLiteral("% оқылды");
inline const QString continueReading = QStringLiteral("Оқуды жалғастыру");
inline const QString all = QStringLiteral("Барлығы");

// This text and the next two equal the shelf keys in HomeDiscoveryState but are separate
// constants, so rewording one here leaves the key unchanged.
inline const QString summaries = QStringLiteral("Кітапбаян");
inline const QString articles = QStringLiteral("Мақалалар");
inline const QString stories = QStringLiteral("Әңгімелер");
inline const QString articleWord = QStringLiteral("Мақала");
inline const QString storyWord = QStringLiteral("Әңгіме");
inline const QString booksLoading = QStringLiteral("Кітаптар дайындалып жатыр…");
inline const QString booksEmpty = QStringLiteral("Бұл бөлімдегі кітаптар әлі қосылмаған.");
inline const QString textsLoading = QStringLiteral("Мәтіндер дайындалып жатыр…");
inline const QString textsEmpty = QStringLiteral("Бұл бөлімде әзірге мәтін жоқ.");
inline const QString summariesLoading = QStringLiteral("Кітапбаяндар дайындалып жатыр…");
inline const QString summariesEmpty = QStringLiteral("Аудио және видео кітапбаяндар әлі қосылмаған.");
inline const QString audio = QStringLiteral("Аудио");
inline const QString video = QStringLiteral("Видео");
// The spaces at both ends let it stand between a medium and a title: audio, this label and a title
// X give "Аудио кітапбаян: X".
inline const QString summaryLabel = QStringLiteral(" кітапбаян: ");
inline const QString listen = QStringLiteral("Тыңдау");
inline const QString watch = QStringLiteral("Көру");
inline const QString myBooksTitle = QStringLiteral("Менің кітаптарым");

// The slow-network card, with its report button and the snack bar texts of the report; shown in the reader's
// script.
inline const QString slowNetwork = QStringLiteral("Интернет баяу. Жүктеу ұзаққа созылып жатыр.");
inline const QString reload = QStringLiteral("Қайта жүктеу");
inline const QString chinaChip = QStringLiteral("Қытай IP: офлайн автоматты қосулы");
inline const QString report = QStringLiteral("Қате туралы хабарлау");
inline const QString reporting = QStringLiteral("Жіберілуде...");
inline const QString reportSent = QStringLiteral("Қате туралы хабар жіберілді");
inline const QString reportNotSent = QStringLiteral("Қате туралы хабар жіберілмеді");
inline const QString offlineBundle = QStringLiteral("Home + Bookshelf офлайн");
inline const QString preparing = QStringLiteral("Дайындалуда...");

// The page's screenshot.
inline const QString permissionRefused = QStringLiteral("Галереяға сақтауға рұқсат берілмеді");
inline const QString contentNotReady = QStringLiteral("Home мазмұны дайын емес");
inline const QString noCaptureArea = QStringLiteral("Скриншот аймағы табылмады");
inline const QString noViewport = QStringLiteral("Экран өлшемін оқу мүмкін болмады");
inline const QString captureFailed = QStringLiteral("Скриншот алу сәтсіз");
// One sentence in two halves with no space at the inner edges, so the code that joins them has to
// supply what goes between.
inline const QString saveFailedStart = QStringLiteral("Downloads қалтасына");
inline const QString saveFailedEnd = QStringLiteral("сақтау сәтсіз");
inline const QString saved = QStringLiteral("Home бетінің толық скриншоты Downloads қалтасына сақталды");
inline const QString saveErrorPrefix = QStringLiteral("Сақтау қатесі: ");
inline const QString exceptionPrefix = QStringLiteral("Exception: ");

} // namespace HomeDiscoveryTexts
