#pragma once

#include <QList>
#include <QString>

// The five views of the songs tab's filter panel, in their order.
enum class KazakhSongsDimensionTab { genre, performer, year, style, offlineSaved };

// One tab of the tabs bar: its icon, the suffix of its object name, its label and its view.
struct KazakhSongsDimensionTabDescriptor {
    char16_t icon; // a Material Icons code point
    QString keyName;
    QString label;
    KazakhSongsDimensionTab tab;
};

namespace kazakhSongsTabs {

// "KazakhSongsDimensionTab.genre" and so on.
QString textForm(KazakhSongsDimensionTab tab);
// The five tabs; the saved tab's label carries the number of saved songs.
QList<KazakhSongsDimensionTabDescriptor> descriptors(qsizetype cachedCount);

} // namespace kazakhSongsTabs
