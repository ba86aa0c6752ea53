#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// The songs tab's texts.
namespace KazakhSongsTexts {

inline const QString noNextSong = u"Қолжетімді әндер соңғы 12 сағат ішінде тыңдалған (12 сағат ішінде қайталанбайды)."_s;
inline QString alreadySaved(const QString &title)
{
    return u"«"_s + title + u"» интернетсіз тыңдау үшін құрылғыда сақталған."_s;
}
inline QString savedNow(const QString &title)
{
    return u"«"_s + title + u"» құрылғыға сақталды, енді интернетсіз тыңдай аласыз."_s;
}

// Top bar and banners.
inline const QString title = u"Медия • Қазақ әндері"_s;
inline QString onlineSubtitle(qint64 total, qsizetype cached)
{
    return u"Ең жаңа хит әндер мен алтын қор • "_s + QString::number(total) + u" туынды • Офлайн кэш ("_s
        + QString::number(cached) + u")"_s;
}
inline QString offlineSubtitle(qsizetype cached)
{
    return u"Офлайн режим • Жергілікті сақталған ("_s + QString::number(cached) + u")"_s;
}
inline const QString bannerTitle = u"Тарвин Демхолтұлы кітапбаяндарын тыңдау"_s;
inline const QString bannerLine = u"Кітапбаяндар бетіне өтіп, аудио және бейне талдауларды тыңдаңыз"_s;
inline const QString bannerGo = u"Өту"_s;
inline const QString offlineTitle = u"Интернет қолжетімсіз — Жергілікті сақталған әндер"_s;
inline QString offlineLine(qsizetype cached)
{
    return u"Кэштелген немесе қолмен жүктелген "_s + QString::number(cached) + u" әнді интернетсіз тыңдай аласыз."_s;
}
inline const QString refresh = u"Жаңарту"_s;

// Search and list.
inline const QString searchHint = u"Ән аты, орындаушы, композитор немесе сөзі бойынша іздеу..."_s;
inline const QString search = u"Іздеу"_s;
inline QString listHeading(bool saved, qint64 total)
{
    return (saved ? u"Құрылғыда сақталған әндер ("_s : u"Әндер тізімі ("_s) + QString::number(total) + u")"_s;
}
inline const QString playAll = u"Барлығын қою"_s;
inline const QString emptySavedTitle = u"Құрылғыда сақталған әндер әзірге жоқ"_s;
inline const QString emptySavedHint
    = u"Соңына дейін тыңдалған әндер мен «Интернетсіз тыңдау үшін» батырмасымен сақталған әндер осы тізімге қосылады."_s;
inline const QString emptyTitle = u"Таңдалған сүзгі бойынша ән табылмады"_s;
inline const QString emptyHint = u"Басқа жанр, орындаушы, жыл немесе стильді таңдап көріңіз."_s;
inline const QString cachedBadge = u"Құрылғыда кэштелген (Офлайн)"_s;
inline const QString saveForOffline = u"Интернетсіз тыңдау үшін"_s;
inline const QString loadMore = u"Тағы әндер жүктеу"_s;

// Player card.
inline const QString chooseSong = u"Әнді таңдаңыз"_s;
inline const QString songArt = u"Қазақ ән өнері"_s;
inline const QString fromDevice = u"Құрылғыдан қойылуда (Офлайн кэш)"_s;
inline const QString savedOnDevice = u"Құрылғыда сақталған (Офлайн)"_s;
inline const QString autoCaching = u"Автоматты кэштелуде..."_s;
inline const QString cachesWhenDone = u"Аяқталғанда автоматты кэштеледі"_s;
inline const QString savedForOffline = u"Сақталды • Интернетсіз тыңдау үшін"_s;
inline const QString lyrics = u"Ән сөзі"_s;
inline const QString recommendation = u"Ұсыныс: "_s;
inline const QString shuffle = u"Кездейсоқ"_s;
inline const QString previous = u"Алдыңғы ән"_s;
inline const QString next = u"Келесі ән"_s;
inline const QString repeat = u"Қайталау"_s;

// Filter panel.
inline const QString tabGenre = u"Жанры"_s;
inline const QString tabPerformer = u"Орындаушысы"_s;
inline const QString tabYear = u"Жылы"_s;
inline const QString tabStyle = u"Стилі"_s;
inline QString tabSaved(qsizetype cached)
{
    return u"Сақталған ("_s + QString::number(cached) + u")"_s;
}
inline const QString genreTitle = u"Жанры мен 11 жүйелі санат бойынша таңдау"_s;
inline const QString newestHits = u"Ең жаңа хит әндер"_s;
inline const QString allGenres = u"Барлық жанрлар"_s;
inline const QString performerTitle = u"Орындаушылар бойынша сүзу"_s;
inline const QString anyPerformer = u"Барлық орындаушы"_s;
inline const QString performerHint = u"Орындаушы есімін жазыңыз..."_s;
inline const QString allPerformers = u"Барлық орындаушылар"_s;
inline const QString yearTitle = u"Дәуірі мен шыққан жылы бойынша"_s;
inline const QString allEras = u"Барлық дәуірлер"_s;
inline const QString allYears = u"Барлық жылдар"_s;
inline const QString styleTitle = u"Орындаушылық стилі мен сарыны бойынша"_s;
inline const QString allStyles = u"Барлық стильдер"_s;
inline const QString allMoods = u"Барлық сарындар"_s;
inline const QString savedPanelTitle = u"Жергілікті сақталған әндер тізімдігі"_s;
inline const QString savedPanelLine = u"Соңына дейін тыңдалған әндер өздігінен, ал қолмен сақталғандары батырмамен "
                                      u"қолданба қалтасына жазылады және интернетсіз ойнатылады."_s;
inline const QString clearFilter = u"Сүзгіні тазарту"_s;
inline const QString onlySaved = u"Жергілікті сақталғандар"_s;

} // namespace KazakhSongsTexts
