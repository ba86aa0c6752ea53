/*
 * Holds the Kazakh wording of the songs screen as ready-made strings, plus small functions for
 * wording that carries a song title or a count. The constants are inline, so every source file
 * that includes the header shares one object per text. The functions build a new string on each
 * call, so a label with a count has to be requested again when the count changes. Counts are
 * printed as plain digits, and one wording serves every number because Kazakh nouns stay singular
 * after a numeral.
 */
#pragma once

#include <QString>

// The songs tab's texts.
namespace KazakhSongsTexts {

// The 12 hours are written out twice in the sentence and are tied to no constant, so a change to
// the repeat rule has to be made here by hand.
inline const QString noNextSong = QStringLiteral("Қолжетімді әндер соңғы 12 сағат ішінде тыңдалған (12 сағат ішінде қайталанбайды).");
inline const QString cannotPlay = QStringLiteral("Бұл әнді ойнату мүмкін болмады. Басқа әнді таңдап көріңіз.");
// The title is joined with plus rather than put in through arg(), so a title that itself contains
// %1 comes out unchanged.
inline QString alreadySaved(const QString &title)
{
    return QStringLiteral("«") + title + QStringLiteral("» интернетсіз тыңдау үшін құрылғыда сақталған.");
}
inline QString savedNow(const QString &title)
{
    return QStringLiteral("«") + title + QStringLiteral("» құрылғыға сақталды, енді интернетсіз тыңдай аласыз.");
}

// Top bar and banners.
inline const QString title = QStringLiteral("Медия • Қазақ әндері");
// For example, a total of 1200 with 5 cached ends in "1200 туынды • Офлайн кэш (5)", with no
// separator between thousands.
inline QString onlineSubtitle(qint64 total, qsizetype cached)
{
    return QStringLiteral("Ең жаңа хит әндер мен алтын қор • ") + QString::number(total) + QStringLiteral(" туынды • Офлайн кэш (")
        + QString::number(cached) + QStringLiteral(")");
}
inline QString offlineSubtitle(qsizetype cached)
{
    return QStringLiteral("Офлайн режим • Жергілікті сақталған (") + QString::number(cached) + QStringLiteral(")");
}
inline const QString bannerTitle = QStringLiteral("Тарвин Демхолтұлы кітапбаяндарын тыңдау");
inline const QString bannerLine = QStringLiteral("Кітапбаяндар бетіне өтіп, аудио және бейне талдауларды тыңдаңыз");
inline const QString bannerGo = QStringLiteral("Өту");
inline const QString offlineTitle = QStringLiteral("Интернет қолжетімсіз — Жергілікті сақталған әндер");
// Zero has no wording of its own: the sentence then simply offers 0 songs.
inline QString offlineLine(qsizetype cached)
{
    return QStringLiteral("Кэштелген немесе қолмен жүктелген ") + QString::number(cached) + QStringLiteral(" әнді интернетсіз тыңдай аласыз.");
}
inline const QString refresh = QStringLiteral("Жаңарту");

// Search and list.
inline const QString searchHint = QStringLiteral("Ән аты, орындаушы, композитор немесе сөзі бойынша іздеу...");
inline const QString search = QStringLiteral("Іздеу");
// The flag picks only the opening words, so the caller passes the total that belongs to the list
// on show. The brackets around the choice matter: plus binds tighter than the conditional, so
// without them the saved heading would lose its number and closing bracket. With true and 3 the
// result is "Құрылғыда сақталған әндер (3)".
inline QString listHeading(bool saved, qint64 total)
{
    return (saved ? QStringLiteral("Құрылғыда сақталған әндер (") : QStringLiteral("Әндер тізімі (")) + QString::number(total) + QStringLiteral(")");
}
inline const QString playAll = QStringLiteral("Барлығын қою");
inline const QString emptySavedTitle = QStringLiteral("Құрылғыда сақталған әндер әзірге жоқ");
// Quotes the button label held in saveForOffline, so renaming that button means changing this
// sentence too.
inline const QString emptySavedHint
    = QStringLiteral("Соңына дейін тыңдалған әндер мен «Интернетсіз тыңдау үшін» батырмасымен сақталған әндер осы тізімге қосылады.");
inline const QString emptyTitle = QStringLiteral("Таңдалған сүзгі бойынша ән табылмады");
inline const QString emptyHint = QStringLiteral("Басқа жанр, орындаушы, жыл немесе стильді таңдап көріңіз.");
inline const QString cachedBadge = QStringLiteral("Құрылғыда кэштелген (Офлайн)");
inline const QString saveForOffline = QStringLiteral("Интернетсіз тыңдау үшін");
inline const QString loadMore = QStringLiteral("Тағы әндер жүктеу");

// Player card.
inline const QString chooseSong = QStringLiteral("Әнді таңдаңыз");
inline const QString songArt = QStringLiteral("Қазақ ән өнері");
inline const QString fromDevice = QStringLiteral("Құрылғыдан қойылуда (Офлайн кэш)");
inline const QString savedOnDevice = QStringLiteral("Құрылғыда сақталған (Офлайн)");
inline const QString autoCaching = QStringLiteral("Автоматты кэштелуде...");
inline const QString cachesWhenDone = QStringLiteral("Аяқталғанда автоматты кэштеледі");
inline const QString savedForOffline = QStringLiteral("Сақталды • Интернетсіз тыңдау үшін");
inline const QString lyrics = QStringLiteral("Ән сөзі");
// Ends in a colon and a space, so the reasons can follow directly without a separator.
inline const QString recommendation = QStringLiteral("Ұсыныс: ");
inline const QString shuffle = QStringLiteral("Кездейсоқ");
inline const QString previous = QStringLiteral("Алдыңғы ән");
inline const QString next = QStringLiteral("Келесі ән");
inline const QString repeat = QStringLiteral("Қайталау");

// Filter panel.
inline const QString tabGenre = QStringLiteral("Жанры");
inline const QString tabPerformer = QStringLiteral("Орындаушысы");
inline const QString tabYear = QStringLiteral("Жылы");
inline const QString tabStyle = QStringLiteral("Стилі");
inline QString tabSaved(qsizetype cached)
{
    return QStringLiteral("Сақталған (") + QString::number(cached) + QStringLiteral(")");
}
// The 11 is part of the wording and does not follow the number of categories actually loaded.
inline const QString genreTitle = QStringLiteral("Жанры мен 11 жүйелі санат бойынша таңдау");
inline const QString newestHits = QStringLiteral("Ең жаңа хит әндер");
inline const QString allGenres = QStringLiteral("Барлық жанрлар");
inline const QString performerTitle = QStringLiteral("Орындаушылар бойынша сүзу");
inline const QString anyPerformer = QStringLiteral("Барлық орындаушы");
inline const QString performerHint = QStringLiteral("Орындаушы есімін жазыңыз...");
inline const QString allPerformers = QStringLiteral("Барлық орындаушылар");
inline const QString yearTitle = QStringLiteral("Дәуірі мен шыққан жылы бойынша");
inline const QString allEras = QStringLiteral("Барлық дәуірлер");
inline const QString allYears = QStringLiteral("Барлық жылдар");
inline const QString styleTitle = QStringLiteral("Орындаушылық стилі мен сарыны бойынша");
inline const QString allStyles = QStringLiteral("Барлық стильдер");
inline const QString allMoods = QStringLiteral("Барлық сарындар");
inline const QString savedPanelTitle = QStringLiteral("Жергілікті сақталған әндер тізімдігі");
// The two pieces form one literal; the space that ends the first keeps the words on either side of
// the break apart.
inline const QString savedPanelLine = QStringLiteral("Соңына дейін тыңдалған әндер өздігінен, ал қолмен сақталғандары батырмамен "
                                      "қолданба қалтасына жазылады және интернетсіз ойнатылады.");
inline const QString clearFilter = QStringLiteral("Сүзгіні тазарту");
inline const QString onlySaved = QStringLiteral("Жергілікті сақталғандар");

} // namespace KazakhSongsTexts
