/*
 * Holds the lesson player's shown texts as QString constants, one group for each part of the page.
 * They come in three forms: whole messages, pieces that end or begin with a space and are joined
 * to a value, and one pattern with a %1 place. As inline constants they are one object each across
 * the program, however many sources include the header. The using directive stays inside the
 * namespace, so including the header does not bring the string literals into the includer's own
 * scope.
 */
#pragma once

#include <QString>

// The lesson player's Kazakh texts.
namespace LessonPlayerTexts {

using namespace Qt::StringLiterals;

inline const QString noAccess = u"Бұл сабаққа рұқсат жоқ."_s;
// Differs from noAccess only by the missing full stop.
inline const QString noAccessShort = u"Бұл сабаққа рұқсат жоқ"_s;
// LessonStreamCheck throws this text for 401 and 403, from the HEAD preflight as well as from the
// range probe.
inline const QString noAccessCheckSignIn = u"Бұл сабаққа рұқсат жоқ. Жүйеге кіруді немесе тіркелуді тексеріңіз."_s;
inline const QString noMediaAddress = u"Медиа файл табылмады. Сабақ баптауын тексеріңіз."_s;
// The type is appended directly, so the space after the colon must stay.
inline const QString unsupportedType = u"Қолдау көрсетілмейтін медиа түрі: "_s;
inline const QString badAddress = u"Медиа URL форматы дұрыс емес"_s;
// The line break is part of the text: the short statement comes first, the explanation on the line
// below it.
inline const QString videoTimeout
    = u"Видео жүктеу уақыты асып кетті.\nСервер видео файлын беріп тұр, бірақ құрылғы player-і оны уақытында аша алмады."_s;
// Goes with the numeric code 404 in the LessonPlaybackError of the preflight; the text repeats the
// status for the reader.
inline const QString videoNotFound404 = u"Видео файл табылмады HTTP 404"_s;
// LessonStreamCheck appends the status number, so 500 reads as "... HTTP 500". The trailing space
// keeps the two apart.
inline const QString videoCheckFailed = u"Видео stream тексерісі өтпеді HTTP "_s;
// A marker and not a sentence for the user: LessonStreamCheck throws it together with
// Kind::RangeUnsupported, while rangeUnsupported below holds the wording in Kazakh.
inline const QString rangeUnsupportedMarker = u"RANGE_UNSUPPORTED"_s;
inline const QString audioTimeout = u"Аудио жүктеу уақыты асып кетті. Байланысты қайта тексеріңіз."_s;
inline const QString audioNotFound404 = u"Медиа файл табылмады (404). Файл жүктелгенін тексеріңіз."_s;

// Messages on the error card.
inline const QString rangeUnsupported
    = u"Видео сервері бөлшектеп жүктеуді (HTTP Range / 206) қолдамайды.\nСол себепті құрылғы плеері бұл видеоны аша "
      u"алмайды. Сервердегі ағын нүктесінде Range қолдауын қосу қажет."_s;
inline const QString serviceUnavailable = u"Видео қызметі уақытша қолжетімсіз\nКейін қайта көріңіз"_s;
inline const QString fileNotFound = u"Медиа файл табылмады\nФайл өшірілген немесе жылжыған болуы мүмкін"_s;
inline const QString accessDenied = u"Бұл сабаққа рұқсат жоқ\nЖүйеге кіруді немесе қолжетімділікті тексеріңіз"_s;
// The two adjacent literals are joined before _s applies, so the suffix on the last one covers the
// whole text. The space before the break inside the first piece separates two words.
inline const QString playerTooSlow
    = u"Видео серверден дұрыс келді, бірақ құрылғы player-і оны уақытында аша алмады.\nФайлды қайта өңдеу немесе "
      u"қысқа форматқа ауыстыру қажет болуы мүмкін."_s;
inline const QString audioFailed = u"Аудио ашылмады. Интернет байланысын тексеріп, қайта көріңіз."_s;
// The reason follows the colon and space.
inline const QString loadFailedPrefix = u"Медиа файл жүктелмеді: "_s;
inline const QString emptyErrorCard = u"Медиа файл табылмады."_s;

// The error card, its details dialog and the report.
inline const QString retry = u"Қайталау"_s;
inline const QString details = u"Толығы"_s;
inline const QString detailsTitle = u"Қате дерегі"_s;
inline const QString detailsNote = u"Бұл ақпарат техникалық тексеріске көмектеседі:"_s;
inline const QString sendReport = u"Есеп жіберу"_s;
inline const QString copy = u"Көшіру"_s;
inline const QString close = u"Жабу"_s;
inline const QString detailsCopied = u"Қате дерегі көшірілді"_s;
inline const QString reportSending = u"Қате есебі жіберілуде..."_s;
inline const QString reportSent = u"✅ Қате есебі жіберілді"_s;
// The leading mark belongs to the text. Unlike reportFailed, this one asks the user to try again
// later.
inline const QString reportNotSent = u"❌ Жіберілмеді, кейін қайталаңыз"_s;
inline const QString reportFailed = u"❌ Жіберілмеді"_s;

// The player.
inline const QString videoFailed = u"Видео ашылмады"_s;
// The title of the next lesson follows the colon and space.
inline const QString nextAudio = u"Келесі аудио: "_s;
inline const QString back = u"Back"_s;

// The page around the player.
inline const QString loading = u"Жүктелуде..."_s;
inline const QString scriptToZaze = u"Төте жазу"_s;
inline const QString scriptToCyrillic = u"Қалыпты жазу"_s;
inline const QString tabIntroduction = u"Таныстыру"_s;
inline const QString tabComments = u"Пікір"_s;
inline const QString tabNotes = u"Естелік"_s;
inline const QString notesComing = u"Жасалуда..."_s;
inline const QString contents = u"Мазмұны"_s;
inline const QString lessonInfo = u"Сабақ ақпараты"_s;
inline const QString durationLabel = u"Ұзақтығы"_s;
// The leading space is part of the suffix, so the number goes right before it: 12 gives "12
// минут".
inline const QString minutesSuffix = u" минут"_s;
inline const QString typeLabel = u"Түрі"_s;
inline const QString typeVideo = u"Видео"_s;
inline const QString typeAudio = u"Аудио"_s;

// Comments.
inline const QString noComments = u"Әзірге пікір жоқ"_s;
inline const QString firstComment = u"Алғашқы пікірді жазыңыз"_s;
inline const QString justNow = u"Жаңа ғана"_s;
// This and the next two follow a bare number and bring their own space: 5 gives "5 минут бұрын".
inline const QString minutesAgo = u" минут бұрын"_s;
inline const QString hoursAgo = u" сағат бұрын"_s;
inline const QString daysAgo = u" күн бұрын"_s;
inline const QString commentHint = u"Пікір немесе сұрақ жазыңыз"_s;
// %1: the longest comment, in characters.
inline const QString commentTooLong = u"Пікір %1 таңбадан аспауы керек"_s;
inline const QString signInFirst = u"Алдымен жүйеге кіріңіз"_s;
inline const QString commentSent = u"Сәтті жіберілді"_s;
// This and the next two end in a colon and a space, ready for the reason to be appended.
inline const QString commentNotSent = u"Жіберілмеді: "_s;
inline const QString actionFailed = u"Әрекет орындалмады: "_s;
inline const QString commentsLoadFailed = u"Пікірлерді жүктеу сәтсіз: "_s;

// The access panel.
inline const QString hasAccessNote = u"Курсқа рұқсатыңыз бар. Медианы қайта ашып көріңіз."_s;
inline const QString checkAgain = u"Қайта тексеру"_s;
inline const QString enrollmentPassword = u"Тіркелу құпиясөзі"_s;
inline const QString enrollmentPasswordHint = u"Қажет болса енгізіңіз"_s;
inline const QString enroll = u"Курсқа тіркелу"_s;
inline const QString approvalNeeded = u"Тіркелуді әкімші растауы қажет"_s;
inline const QString enrollmentClosed = u"Қазір тіркелу жабық"_s;
inline const QString signInToEnroll = u"Тіркелу үшін алдымен жүйеге кіріңіз"_s;
inline const QString signIn = u"Кіру"_s;
inline const QString enrollmentApproved = u"Тіркелуіңіз расталды"_s;
inline const QString enrollmentRejected = u"Тіркелу қабылданбады"_s;
inline const QString enrollmentPending = u"Тіркелу тексерілуде"_s;
// The three window texts are openings for a date or a range of dates, and each brings its own
// closing space.
inline const QString windowBoth = u"Тіркелу мерзімі: "_s;
inline const QString windowEnd = u"Тіркелу аяқталуы: "_s;
inline const QString windowStart = u"Тіркелу басталуы: "_s;
inline const QString enrolled = u"Тіркелу сәтті өтті! Әкімші растауын күтіңіз"_s;

} // namespace LessonPlayerTexts
