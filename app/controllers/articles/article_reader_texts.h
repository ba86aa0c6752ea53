/*
 * Holds the Kazakh wording of the reader and the list as ready-made constants without
 * placeholders, so each text can be shown as it stands. Being inline, each constant is one object
 * for the whole program, however many source files include the header. The _s literal wraps static
 * UTF-16 data, so no text is copied to the heap at start-up.
 */
#pragma once

#include <QString>

// User texts of the article reader and the special articles list.
namespace ArticleReaderTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString loadFailed = u"Мақаланы жүктеу кезінде қате пайда болды"_s;
// Differs from the next text only in its hint: this one asks the user to try again later, the
// other simply to open the article again.
inline const QString contentNotLoadedReopenLater = u"Мақала мазмұны уақытша жүктелмеді. Кейін қайта ашып көріңіз."_s;
inline const QString contentNotLoadedReopen = u"Мақала мазмұны уақытша жүктелмеді. Қайта ашып көріңіз."_s;
inline const QString contentEmpty = u"Мақала мазмұны бос"_s;
inline const QString contentNotFound = u"Мақала мазмұны табылмады"_s;
inline const QString articleNotFound = u"Мақала табылмады"_s;
inline const QString back = u"Артқа"_s;
inline const QString reload = u"Қайта жүктеу"_s;
// Reads just "Article", a neutral word rather than a remark that a title is lacking.
inline const QString untitled = u"Мақала"_s;
inline const QString saveChanges = u"Өзгерістерді сақтау"_s;
inline const QString saving = u"Сақталуда..."_s;
inline const QString settings = u"Теңшеулер"_s;
inline const QString like = u"Ұнату"_s;
inline const QString save = u"Сақтау"_s;
inline const QString share = u"Бөлісу"_s;
// Inline editing.
inline const QString emptySegmentText = u"Мәтін бос болмауы керек"_s;
inline const QString segmentUpdated = u"Сегмент жаңартылды"_s;
inline const QString editSegment = u"Өзгерту"_s;
inline const QString underline = u"Астын сызу"_s;
inline const QString removeUnderline = u"Астын сызуды алып тастау"_s;
inline const QString deleteSegment = u"Өшіру"_s;
inline const QString deleteSegmentTitle = u"Сегментті өшіру"_s;
// Phrased as a yes-or-no question, so the buttons shown with it have to answer it.
inline const QString deleteSegmentQuestion = u"Бұл сегментті өшіруді қалайсыз ба?"_s;
inline const QString no = u"Жоқ"_s;
// Leaving and saving edits.
inline const QString savingWait = u"Өзгерістер сақталып жатыр, күте тұрыңыз"_s;
inline const QString changesSaved = u"Өзгерістер сақталды"_s;
inline const QString saveChangesFailed = u"Өзгерістерді сақтау кезінде қате пайда болды"_s;
inline const QString exitTitle = u"Өзгерістер сақталмады"_s;
// Asks whether to save the changes and leave, so a yes implies saving; leaveWithoutSaving words
// the way out that drops them.
inline const QString exitQuestion = u"Мақаладағы өзгерістерді сақтап шығасыз ба?"_s;
inline const QString cancel = u"Бас тарту"_s;
inline const QString leaveWithoutSaving = u"Сақтамай шығу"_s;
// Media from the reader.
inline const QString mediaAdded = u"Медиа қосылды. Өзгерістерді сақтау батырмасын басыңыз"_s;
inline const QString thumbnailSaved = u"Thumbnail сақталды"_s;
inline const QString thumbnailFailed = u"Thumbnail сақтау кезінде қате пайда болды"_s;
inline const QString authorPageHint = u"Автор беті: шығармалары, өмірбаяны және зерттеу материалдары"_s;

// The special articles list.
inline const QString storiesTitle = u"Әңгімелер"_s;
inline const QString currentAffairsTitle = u"Ағымдағы істер"_s;
inline const QString articlesTitle = u"Мақалалар"_s;
inline const QString noStories = u"Әңгіме табылмады"_s;
inline const QString noCurrentAffairs = u"Ағымдағы істер табылмады"_s;
// Has the same wording as articleNotFound but is a constant of its own, so a change to one does
// not reach the other.
inline const QString noArticles = u"Мақала табылмады"_s;
inline const QString listLoadFailed = u"Мақалаларды жүктеу кезінде қате пайда болды"_s;

} // namespace ArticleReaderTexts
