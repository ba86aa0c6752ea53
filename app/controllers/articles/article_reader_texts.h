#pragma once

#include <QString>

// User texts of the article reader and the special articles list.
namespace ArticleReaderTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString loadFailed = u"Мақаланы жүктеу кезінде қате пайда болды"_s;
inline const QString contentNotLoadedReopenLater = u"Мақала мазмұны уақытша жүктелмеді. Кейін қайта ашып көріңіз."_s;
inline const QString contentNotLoadedReopen = u"Мақала мазмұны уақытша жүктелмеді. Қайта ашып көріңіз."_s;
inline const QString contentEmpty = u"Мақала мазмұны бос"_s;
inline const QString contentNotFound = u"Мақала мазмұны табылмады"_s;
inline const QString articleNotFound = u"Мақала табылмады"_s;
inline const QString back = u"Артқа"_s;
inline const QString reload = u"Қайта жүктеу"_s;
inline const QString untitled = u"Мақала"_s;
inline const QString saveChanges = u"Өзгерістерді сақтау"_s;
inline const QString saving = u"Сақталуда..."_s;
inline const QString settings = u"Теңшеулер"_s;
inline const QString like = u"Ұнату"_s;
inline const QString save = u"Сақтау"_s;
inline const QString share = u"Бөлісу"_s;
inline const QString authorPageHint = u"Автор беті: шығармалары, өмірбаяны және зерттеу материалдары"_s;

// The special articles list.
inline const QString storiesTitle = u"Әңгімелер"_s;
inline const QString currentAffairsTitle = u"Ағымдағы істер"_s;
inline const QString articlesTitle = u"Мақалалар"_s;
inline const QString noStories = u"Әңгіме табылмады"_s;
inline const QString noCurrentAffairs = u"Ағымдағы істер табылмады"_s;
inline const QString noArticles = u"Мақала табылмады"_s;
inline const QString listLoadFailed = u"Мақалаларды жүктеу кезінде қате пайда болды"_s;

} // namespace ArticleReaderTexts
