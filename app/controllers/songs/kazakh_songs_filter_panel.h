#pragma once

#include "app/controllers/songs/kazakh_songs_dimension_tab.h"
#include "app/models/songs/kazakh_songs_filter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct KazakhSongsPlayerState;

// One pill of the filter panel: what it shows, whether it is the chosen one, and the filter a tap selects.
struct KazakhSongsFilterPill {
    QString label;
    // No badge when absent or 0.
    std::optional<qint64> count;
    bool selected = false;
    // Empty: the pill carries no object name.
    QString objectName;
    KazakhSongsFilter target;
};

// The filter panel's rules without widgets: which pills each tab shows, what each selects, and the chips that
// name the active filter.
namespace kazakhSongsPanel {

inline constexpr int kPerformerPills = 50;

// The filter a tap on a tab selects; none when the list stays as it is.
std::optional<KazakhSongsFilter> filterForTab(KazakhSongsDimensionTab tab, const KazakhSongsFilter &current);

// The genre tab's one row: the newest hits, POP, all genres, the other categories (or, with none, the genres).
QList<KazakhSongsFilterPill> genreRow(const KazakhSongsPlayerState &state);
// "Барлық орындаушылар" and the first 50 performers.
QList<KazakhSongsFilterPill> performerRow(const KazakhSongsPlayerState &state);
// The heading's "Барлық орындаушы": none while no performer is chosen; it alone keeps the saved-only flag.
std::optional<KazakhSongsFilter> anyPerformer(const KazakhSongsFilter &current);
QList<KazakhSongsFilterPill> eraRow(const KazakhSongsPlayerState &state);
QList<KazakhSongsFilterPill> yearRow(const KazakhSongsPlayerState &state);
QList<KazakhSongsFilterPill> styleRow(const KazakhSongsPlayerState &state);
QList<KazakhSongsFilterPill> moodRow(const KazakhSongsPlayerState &state);

// The summary row's chips, in their order; the search has none.
QStringList summaryChips(const KazakhSongsFilter &filter);

} // namespace kazakhSongsPanel
