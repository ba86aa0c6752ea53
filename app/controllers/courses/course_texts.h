/*
 * Holds the fixed wording of the course list and the course page, plus the sentences that stand in
 * for technical failures. Some entries are whole sentences, while others are fragments meant to be
 * joined to a value, and their leading or trailing space is part of the text. Being inline, each
 * constant is one object shared by the whole program, however many sources include it.
 */
#pragma once

#include <QString>

// The texts of the learner's course list and the course page.
namespace CourseTexts {

inline const QString myCoursesTitle = QStringLiteral("Сатып алғандарым");
inline const QString myCoursesEmpty = QStringLiteral("Сізде әзірге курс жоқ");
// A lead for the failure text that follows; the colon and the space after it must stay, or the two
// run together.
inline const QString myCoursesErrorLead = QStringLiteral("Курстарды жүктеу мүмкін болмады: ");
inline const QString reload = QStringLiteral("Қайта жүктеу");
// In Chinese, like the units that CourseFormatting::summary joins, since it takes the place of
// that whole line.
inline const QString summaryFallback = QStringLiteral("课程详情");

inline const QString pageTitle = QStringLiteral("Кітапбаян");
inline const QString retry = QStringLiteral("Қайталау");
inline const QString courseNotFound = QStringLiteral("Курс табылмады");
// This lead and the next need a reason after them, while courseNotFound above is complete by
// itself.
inline const QString courseLoadFailed = QStringLiteral("Курс мәліметін жүктеу қатесі: ");
inline const QString enrollmentStatusFailed = QStringLiteral("Тіркелу күйін жүктеу қатесі: ");

inline const QString tabDescription = QStringLiteral("Сипаттама");
inline const QString tabLessons = QStringLiteral("Сабақтар");
inline const QString tabComments = QStringLiteral("Пікірлер");
inline const QString noDescription = QStringLiteral("Сипаттама жоқ");
inline const QString noLessons = QStringLiteral("Сабақ мазмұны жоқ");
inline const QString noComments = QStringLiteral("Әзірге пікір жоқ");
inline const QString unknownInstructor = QStringLiteral("Белгісіз");
// The counting suffixes here start with a space, so 12 gives "12 оқушы". Kazakh keeps the noun
// singular after a number, so one form serves 1 and 12 alike.
inline const QString students = QStringLiteral(" оқушы");
inline const QString lessons = QStringLiteral(" сабақ");
inline const QString hours = QStringLiteral(" сағат");
inline const QString minutes = QStringLiteral(" минут");
inline const QString bookmarkTooltip = QStringLiteral("Бетбелгі");
inline const QString back = QStringLiteral("Артқа");

inline const QString justNow = QStringLiteral("Жаңа ғана");
// Appended to a bare number by CourseFormatting::commentDate: 3 gives "3 күн бұрын". justNow
// stands alone and takes no number.
inline const QString daysAgo = QStringLiteral(" күн бұрын");
inline const QString hoursAgo = QStringLiteral(" сағат бұрын");
inline const QString minutesAgo = QStringLiteral(" минут бұрын");

inline const QString signInTitle = QStringLiteral("Кіру қажет");
// Only the end of a sentence: it reads correctly after the name of an action, as in "Ұнату үшін
// алдымен жүйеге кіріңіз".
inline const QString signInSuffix = QStringLiteral(" үшін алдымен жүйеге кіріңіз");
inline const QString cancel = QStringLiteral("Болдырмау");
inline const QString signIn = QStringLiteral("Кіру");
inline const QString signedIn = QStringLiteral("Сәтті кірдіңіз! Енді жалғастыра аласыз");
// The action names are verbal nouns, the form that the "үшін" of signInSuffix requires; a past
// form such as liked would not fit there.
inline const QString likeAction = QStringLiteral("Ұнату");
inline const QString favoriteAction = QStringLiteral("Таңдаулыға қосу");
inline const QString enrollAction = QStringLiteral("Тіркелу");

// Past forms, for an action that has already taken effect.
inline const QString liked = QStringLiteral("Ұнатылды");
inline const QString unliked = QStringLiteral("Ұнату алынды");
inline const QString favorited = QStringLiteral("Таңдаулыға қосылды");
inline const QString unfavorited = QStringLiteral("Таңдаулыдан алынды");
inline const QString actionFailed = QStringLiteral("Әрекет сәтсіз: ");

inline const QString startLearning = QStringLiteral("Оқуды бастау");
inline const QString noPlayableLesson = QStringLiteral("Қолжетімді сабақ әзірге жоқ.");
inline const QString approved = QStringLiteral("Расталды");
inline const QString rejected = QStringLiteral("Тіркелу қабылданбады");
inline const QString pending = QStringLiteral("Тексерілуде");
inline const QString unavailable = QStringLiteral("Әзірге қолжетімсіз");

inline const QString enrollmentClosed = QStringLiteral("Бұл курсқа тіркелу мүмкін емес");
inline const QString enrollTitle = QStringLiteral("Курсқа тіркелу");
// Expects the name of the course after the colon.
inline const QString enrollingIn = QStringLiteral("Сіз тіркелудесіз: ");
inline const QString passwordLabel = QStringLiteral("Тіркелу құпиясөзі");
inline const QString passwordHint = QStringLiteral("Тіркелу құпиясөзін енгізіңіз");
inline const QString passwordNote = QStringLiteral("Бұл курс тіркелу құпиясөзін қажет етеді");
inline const QString confirmEnrollment = QStringLiteral("Осы курсқа тіркелуді растайсыз ба?");
inline const QString windowTitle = QStringLiteral("Тіркелу мерзімі");
// The window leads take a time after them; startsNow and noEnd are complete sentences for a window
// lacking that bound.
inline const QString windowStart = QStringLiteral("Басталуы: ");
inline const QString windowEnd = QStringLiteral("Аяқталуы: ");
inline const QString startsNow = QStringLiteral("Тіркелу қазір басталады");
inline const QString noEnd = QStringLiteral("Аяқталу мерзімі жоқ");
inline const QString approvalNeeded = QStringLiteral("Бұл курсқа кіру үшін әкімші растауы қажет");
inline const QString confirmEnroll = QStringLiteral("Тіркелуді растау");
inline const QString enrolling = QStringLiteral("Тіркелу жіберілуде...");
// Success here means the request was accepted: the text also tells the learner to wait for an
// administrator's approval.
inline const QString enrolled = QStringLiteral("Тіркелу сәтті өтті! Әкімші растауын күтіңіз");

// Failures as a reader reads them.
inline const QString noConnection = QStringLiteral("Серверге қосылу мүмкін болмады. Интернет байланысын тексеріңіз.");
// Advises trying again a little later, whereas noConnection asks the reader to check the internet
// connection, so the two are not interchangeable.
inline const QString timedOut = QStringLiteral("Сервер уақытында жауап бермеді. Сәлден кейін қайталап көріңіз.");
inline const QString signInNeeded = QStringLiteral("Жүйеге кіру қажет");
// For a reply that is an error page; it points the reader to the sign-in state, which badReply
// does not.
inline const QString errorPage = QStringLiteral("Сервер қате бет қайтарды. Жүйеге кіру күйін тексеріңіз.");
inline const QString badReply = QStringLiteral("Сервер жауабы дұрыс емес форматта келді");

} // namespace CourseTexts
