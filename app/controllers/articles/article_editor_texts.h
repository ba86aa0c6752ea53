/*
 * Fixes the wording of the article editor at compile time, mostly in Kazakh and without passing
 * through tr(), so a change of language means editing these literals. Each text is an inline const
 * QString, so all source files that include the header share one object instead of holding copies.
 * Names ending in Prefix hold unfinished sentences that close with a colon and a space, ready for
 * a detail to be appended.
 */
#pragma once

#include <QString>

// User texts of the article editor.
namespace ArticleEditorTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString screenTitle = u"Мақала редакторы"_s;
inline const QString titleLabel = u"Мақала тақырыбы"_s;
inline const QString titleHint = u"Тақырыпты енгізіңіз"_s;
inline const QString thumbnailLabel = u"Thumbnail URL"_s;
inline const QString thumbnailHint = u"https://..."_s;
inline const QString pickFromDisk = u"Дисктен таңдау"_s;
inline const QString uploading = u"Жүктелуде..."_s;
inline const QString enterContent = u"Мәтін енгізу"_s;
inline const QString addBookCard = u"Кітап card қосу"_s;
// Says that nothing was entered, whereas noSegments says that no segment was found.
inline const QString noContent = u"Мәтін енгізілмеген"_s;
inline const QString fixContent = u"Мәтінді түзету"_s;
inline const QString noSegments = u"Segment табылмады"_s;
inline const QString paste = u"Мәтінді жапсыру"_s;
inline const QString send = u"Мақаланы жолдау"_s;
inline const QString sending = u"Жіберілуде..."_s;

inline const QString contentDialogTitle = u"Мақала мәтіні"_s;
// [!LEAD] is a sample of the markup to type, so it has to stay as it is when the sentence is
// reworded.
inline const QString contentDialogHint = u"Мәтінді немесе [!LEAD] секілді форматты енгізіңіз"_s;
inline const QString cancel = u"Бас тарту"_s;
inline const QString apply = u"Қолдану"_s;
inline const QString nothingToPaste = u"Жапсыратын мәтін табылмады"_s;
inline const QString emptySegmentText = u"Мәтін бос болмауы керек"_s;

inline const QString signInPlease = u"Жүйеге кіріңіз"_s;
inline const QString signedIn = u"Кіру сәтті өтті"_s;
// Unlike signInPlease, this tells the user that an earlier session ended and asks for a new
// sign-in.
inline const QString sessionEnded = u"Сессия аяқталды. Қайта кіріңіз"_s;
inline const QString authorizationFailed = u"Авторизация қатесі. Кейінірек қайта көріңіз"_s;

inline const QString titleRequired = u"Мақала тақырыбын енгізіңіз"_s;
inline const QString contentRequired = u"Мақала мәтінін енгізіңіз"_s;
inline const QString noSegmentInContent = u"Контент ішінде segment табылмады"_s;
inline const QString articleSent = u"Мақала жолданды"_s;
// Appending "timeout" gives "Мақаланы жолдау қатесі: timeout"; without the trailing space the two
// parts would run together.
inline const QString sendFailedPrefix = u"Мақаланы жолдау қатесі: "_s;

inline const QString fileUnreadable = u"Файл оқылмады"_s;
inline const QString pickFailedPrefix = u"Файл таңдау қатесі: "_s;
inline const QString cropTitle = u"Thumbnail кесу"_s;
inline const QString imagesFilter = u"Суреттер"_s;
inline const QString thumbnailUploaded = u"Thumbnail жүктелді"_s;
// Complete without a detail, while thumbnailUploadErrorPrefix needs an error text after it.
inline const QString thumbnailUploadFailed = u"Thumbnail жүктеу сәтсіз"_s;
inline const QString thumbnailUploadErrorPrefix = u"Thumbnail жүктеу қатесі: "_s;

inline const QString contentFormat = u"JSON немесе [!TAG] форматында мәтін беріңіз"_s;
inline const QString contentFormatErrorPrefix = u"Контент форматы қате: "_s;
// Names the missing segments array itself, so the word stays in Latin letters like the JSON key.
inline const QString noSegmentsList = u"Контент ішінде segments массиві табылмады"_s;
inline const QString booksLoadErrorPrefix = u"Кітаптарды жүктеу қатесі: "_s;
inline const QString noBooksToAdd = u"Қосатын кітап табылмады"_s;
// The one prefix here that announces a success instead of an error.
inline const QString bookCardAddedPrefix = u"Кітап card қосылды: "_s;
inline const QString bookIdMissing = u"Кітап ID табылмады"_s;
inline const QString defaultBookTitle = u"Кітап"_s;

// Leaving, or closing the window over, a form that holds an article not sent yet.
inline const QString leaveTitle = u"Мақала жолданбады"_s;
// Ends in a yes-or-no question that the stay and leave labels answer, so the three must be
// reworded together.
inline const QString leaveText = u"Енгізілген тақырып пен мәтін сақталмайды. Редактордан шығасыз ба?"_s;
inline const QString stay = u"Қалу"_s;
inline const QString leave = u"Шығу"_s;

inline const QString pickBookTitle = u"Кітап таңдау"_s;
inline const QString pickBookHint = u"Атауы немесе авторы"_s;
inline const QString noBookFound = u"Кітап табылмады"_s;

} // namespace ArticleEditorTexts
