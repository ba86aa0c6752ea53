/*
 * Supplies the text form of a tab value and the descriptors from which a tabs bar can be built,
 * pairing an icon, a name suffix and a label with each view.
 */
#include "app/controllers/songs/kazakh_songs_dimension_tab.h"

#include "app/controllers/songs/kazakh_songs_player_texts.h"

using namespace Qt::StringLiterals;

namespace kazakhSongsTabs {

QString textForm(KazakhSongsDimensionTab tab)
{
    // The enum value is the index into this array, so the names must stay in the order of the
    // enumerators; a new tab needs its name at the same place.
    static const QString names[] = {u"genre"_s, u"performer"_s, u"year"_s, u"style"_s, u"offlineSaved"_s};
    return u"KazakhSongsDimensionTab."_s + names[static_cast<int>(tab)];
}

QList<KazakhSongsDimensionTabDescriptor> descriptors(qsizetype cachedCount)
{
    return {{char16_t(0xe030), u"tab-genre"_s, KazakhSongsTexts::tabGenre, KazakhSongsDimensionTab::genre},
        {char16_t(0xf106), u"tab-performer"_s, KazakhSongsTexts::tabPerformer, KazakhSongsDimensionTab::performer},
        {char16_t(0xea3e), u"tab-year"_s, KazakhSongsTexts::tabYear, KazakhSongsDimensionTab::year},
        {char16_t(0xe660), u"tab-style"_s, KazakhSongsTexts::tabStyle, KazakhSongsDimensionTab::style},
        {char16_t(0xf091), u"tab-offline-saved"_s, KazakhSongsTexts::tabSaved(cachedCount),
            KazakhSongsDimensionTab::offlineSaved}};
}

} // namespace kazakhSongsTabs
