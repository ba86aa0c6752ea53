/*
 * Turns course entries, upload entries, configured categories, a tab and a chip selection into the
 * data of one hub page. compose drives the rest: it drops entries without an id, narrows both
 * lists to the tab, groups them by category key and makes the chips. Only then does it settle
 * which selection holds, since that is checked against the chips. Nothing is kept between calls,
 * so the result depends on the arguments alone.
 */
#include "app/controllers/media/media_hub_layout.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace MediaHubLayout {

namespace {

// Drops entries whose id is empty or only spaces. compose does this before it counts, so
// totalCount leaves them out as well.
QList<MediaCatalogEntry> withKeys(const QList<MediaCatalogEntry> &entries)
{
    QList<MediaCatalogEntry> kept;
    for (const MediaCatalogEntry &entry : entries) {
        if (!entry.id.trimmed().isEmpty())
            kept.append(entry);
    }
    return kept;
}

} // namespace

QList<MediaCatalogEntry> filterByTab(const QList<MediaCatalogEntry> &entries, MediaPrimaryTab tab)
{
    if (tab == MediaPrimaryTab::All)
        return entries;
    // The comparison is exact, so an entry with some other media type shows up under the All tab
    // and nowhere else.
    const QString kind = tab == MediaPrimaryTab::Video ? u"video"_s : u"audio"_s;
    QList<MediaCatalogEntry> kept;
    for (const MediaCatalogEntry &entry : entries) {
        if (entry.mediaType == kind)
            kept.append(entry);
    }
    return kept;
}

QList<MediaCategoryOption> visibleConfiguredCategories(const QList<MediaCategoryOption> &categories, MediaPrimaryTab tab)
{
    QList<MediaCategoryOption> visible;
    for (const MediaCategoryOption &option : categories) {
        if (tab == MediaPrimaryTab::All || (tab == MediaPrimaryTab::Video && option.mediaType == u"video"_s)
            || (tab == MediaPrimaryTab::Audio && option.mediaType == u"audio"_s))
            visible.append(option);
    }
    // Under the All tab both types can be present, and "audio" sorts before "video", so audio
    // categories lead whatever their sortOrder. Options equal in type, order and lowercased name
    // keep their input order.
    std::stable_sort(visible.begin(), visible.end(), [](const MediaCategoryOption &a, const MediaCategoryOption &b) {
        if (a.mediaType != b.mediaType)
            return a.mediaType < b.mediaType;
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.name.toLower() < b.name.toLower();
    });
    return visible;
}

QList<MediaCatalogSection> buildSections(
    const QList<MediaCatalogEntry> &entries, const QList<MediaCategoryOption> &visibleCategories)
{
    QList<MediaCatalogSection> sections;
    // Holds positions in sections, not pointers, because append may move the elements. A position
    // is stored before the append, when size() is still the index the new section will get.
    QHash<QString, qsizetype> at;
    for (const MediaCatalogEntry &entry : entries) {
        auto found = at.constFind(entry.categoryKey);
        if (found == at.cend()) {
            found = at.insert(entry.categoryKey, sections.size());
            sections.append(MediaCatalogSection {entry.categoryKey, {}, {}});
        }
        MediaCatalogSection &section = sections[*found];
        section.entries.append(entry);
        // Set again for each entry, so the last entry of a key decides the title.
        section.title = entry.categoryLabel.isEmpty() ? u"Басқа"_s : entry.categoryLabel;
    }
    QStringList configuredKeys;
    for (const MediaCategoryOption &option : visibleCategories)
        configuredKeys.append(MediaHubCatalog::mediaCategoryKey(option));
    const auto rank = [&configuredKeys](const MediaCatalogSection &section) {
        const qsizetype index = configuredKeys.indexOf(section.key);
        return index < 0 ? MediaHubCatalog::kUnranked : int(index);
    };
    // Sections with no configured key share one rank, so size decides between them: one with 5
    // entries goes before one with 3, and equal sizes fall back to the title.
    std::stable_sort(sections.begin(), sections.end(), [&rank](const MediaCatalogSection &a, const MediaCatalogSection &b) {
        const int first = rank(a);
        const int second = rank(b);
        if (first != second)
            return first < second;
        if (a.entries.size() != b.entries.size())
            return a.entries.size() > b.entries.size();
        return a.title.toLower() < b.title.toLower();
    });
    return sections;
}

MediaHubView compose(const QList<MediaCatalogEntry> &courseEntries, const QList<MediaCatalogEntry> &uploadEntries,
    const QList<MediaCategoryOption> &categories, MediaPrimaryTab tab, const QString &selectedCategoryKey)
{
    MediaHubView view;
    const QList<MediaCatalogEntry> uploads = withKeys(uploadEntries);
    const QList<MediaCatalogEntry> courses = withKeys(courseEntries);
    view.totalCount = int(uploads.size() + courses.size());
    const QList<MediaCatalogEntry> shownUploads = filterByTab(uploads, tab);
    const QList<MediaCatalogEntry> shownCourses = filterByTab(courses, tab);
    view.shownEntries = shownCourses + shownUploads;

    const QList<MediaCategoryOption> visible = visibleConfiguredCategories(categories, tab);
    // Chips count courses and uploads together, while the page groups uploads alone, hence two
    // section lists built by the same rules.
    const QList<MediaCatalogSection> uploadSections = buildSections(shownUploads, visible);
    const QList<MediaCatalogSection> combined = buildSections(view.shownEntries, visible);

    // This chip must stay first: the search for the selected key below starts at the second chip.
    view.chips.append({kAllCategories, kAllCategoriesLabel, int(view.shownEntries.size())});
    if (!visible.isEmpty()) {
        for (const MediaCategoryOption &option : visible) {
            const QString key = MediaHubCatalog::mediaCategoryKey(option);
            const auto section = std::find_if(combined.cbegin(), combined.cend(),
                [&key](const MediaCatalogSection &held) { return held.key == key; });
            const int count = section == combined.cend() ? 0 : int(section->entries.size());
            if (count > 0)
                view.chips.append({key, option.name, count});
        }
    } else {
        for (const MediaCatalogSection &section : combined)
            view.chips.append({section.key, section.title, int(section.entries.size())});
    }

    // A selection left over from another tab, or from a category that has become empty, matches no
    // chip and falls back to all categories.
    const bool chipExists = std::any_of(view.chips.cbegin() + 1, view.chips.cend(),
        [&selectedCategoryKey](const MediaCategoryChipData &chip) { return chip.key == selectedCategoryKey; });
    view.effectiveSelection = chipExists ? selectedCategoryKey : kAllCategories;
    const bool all = view.effectiveSelection == kAllCategories;

    if (!visible.isEmpty()) {
        for (const MediaCategoryOption &option : visible) {
            const QString key = MediaHubCatalog::mediaCategoryKey(option);
            if (!all && key != view.effectiveSelection)
                continue;
            for (const MediaCatalogSection &section : uploadSections) {
                if (section.key == key)
                    view.uploadSections.append(section);
            }
        }
    } else {
        for (const MediaCatalogSection &section : uploadSections) {
            if (all || section.key == view.effectiveSelection)
                view.uploadSections.append(section);
        }
    }
    for (const MediaCatalogEntry &entry : shownCourses) {
        if (all || entry.categoryKey == view.effectiveSelection)
            view.courseEntries.append(entry);
    }
    return view;
}

int gridColumns(int width)
{
    if (width >= 1180)
        return 4;
    return width >= 860 ? 3 : 2;
}

// The top step starts at 1200, not at the 1180 of gridColumns, so a width of 1190 has 4 columns
// but still the ratio 0.68.
double gridAspectRatio(int width)
{
    if (width >= 1200)
        return 0.66;
    return width >= 860 ? 0.68 : 0.70;
}

} // namespace MediaHubLayout
