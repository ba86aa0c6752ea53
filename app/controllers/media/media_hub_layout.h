#pragma once

#include "app/controllers/media/media_hub_catalog.h"

#include <QList>
#include <QString>

enum class MediaPrimaryTab { All, Video, Audio };

// One titled group of cards.
struct MediaCatalogSection {
    QString key;
    QString title;
    QList<MediaCatalogEntry> entries;
};

struct MediaCategoryChipData {
    QString key;
    QString label;
    int count = 0;
};

// What the hub's page shows for its entries, tab and selected chip.
struct MediaHubView {
    // Upload and course entries before any filter.
    int totalCount = 0;
    // Course and upload entries of the tab, courses first.
    QList<MediaCatalogEntry> shownEntries;
    // "Барлық категория" first.
    QList<MediaCategoryChipData> chips;
    // The stored selection when a chip has that key, else all categories.
    QString effectiveSelection;
    QList<MediaCatalogEntry> courseEntries;
    QList<MediaCatalogSection> uploadSections;
    bool hasContent() const { return !courseEntries.isEmpty() || !uploadSections.isEmpty(); }
};

// The hub's page layout rules: tab filter, sections, chips and the card grid; no widgets.
namespace MediaHubLayout {

inline const QString kAllCategories = QStringLiteral("__all_categories__");
inline const QString kAllCategoriesLabel = QStringLiteral("Барлық категория");

QList<MediaCatalogEntry> filterByTab(const QList<MediaCatalogEntry> &entries, MediaPrimaryTab tab);
// The tab's configured categories by media type, sort order and name.
QList<MediaCategoryOption> visibleConfiguredCategories(const QList<MediaCategoryOption> &categories, MediaPrimaryTab tab);
QList<MediaCatalogSection> buildSections(
    const QList<MediaCatalogEntry> &entries, const QList<MediaCategoryOption> &visibleCategories);
MediaHubView compose(const QList<MediaCatalogEntry> &courseEntries, const QList<MediaCatalogEntry> &uploadEntries,
    const QList<MediaCategoryOption> &categories, MediaPrimaryTab tab, const QString &selectedCategoryKey);

int gridColumns(int width);
double gridAspectRatio(int width);

} // namespace MediaHubLayout
