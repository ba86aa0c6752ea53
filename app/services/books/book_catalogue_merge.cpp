/*
 * Works out, from a received list and the rows already stored, which records to write and which
 * identifiers to delete, without touching a database or the network itself. For a book, the merged
 * record is built first and then weighed against the stored row, because the write test needs
 * both. Device paths that come with the list must pass a folder check before they enter a record,
 * while a path already in the stored row is kept as it is. Categories are resolved and compared in
 * a single loop, and rows their list leaves out stay untouched.
 */
#include "app/services/books/book_catalogue_merge.h"

#include <QDir>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Null and blank text both become the empty string, so comparisons made through this helper do not
// take one for a change from the other.
QString trimmedOrEmpty(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

// The incoming date when it says something; else the stored one; else the incoming value as it came.
std::optional<QString> mergedDate(
    const std::optional<QString> &incoming, const BookModel *stored, const std::optional<QString> &storedValue)
{
    if (incoming && !incoming->trimmed().isEmpty())
        return incoming;
    if (stored && storedValue)
        return storedValue;
    return incoming;
}

// A book without an embedded category compares equal to one whose category has a blank identifier.
QString embeddedCategoryId(const BookModel &book)
{
    return book.category ? book.category->id.trimmed() : QString();
}

QString embeddedCategoryName(const BookModel &book)
{
    return book.category ? book.category->name.trimmed() : QString();
}

// True when path, once cleaned, lies strictly inside folder (both absolute).
bool liesInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // The added slash makes the prefix end at a folder boundary: "/s/books" does not admit
    // "/s/books2/a". Cleaning both sides first resolves "..", so "/s/books/../x" is compared as
    // "/s/x" and refused.
    const QString cleanFolder = QDir::cleanPath(folder) + u'/';
    const QString cleanPath = QDir::cleanPath(path);
    return cleanPath.startsWith(cleanFolder) && cleanPath.size() > cleanFolder.size();
}

bool isDefaultCategoryIcon(const QString &icon)
{
    return icon.trimmed().toLower() == u"fas fa-book";
}

bool isDefaultCategoryColor(const QString &color)
{
    return color.trimmed().toLower() == u"#0d6efd";
}

} // namespace

std::optional<QString> BookCatalogueMerge::bundledAssetCoverPath(const BookModel *stored)
{
    if (!stored)
        return std::nullopt;
    // The thumbnail is tried before the cover, so it wins when both name a packed picture.
    for (const std::optional<QString> *url : {&stored->thumbnailUrl, &stored->coverUrl}) {
        if (!*url)
            continue;
        QString value = (*url)->trimmed();
        // Both spellings lead to one form: "/assets/c/1.png" is returned as "assets/c/1.png".
        if (value.startsWith(u"/assets/"))
            value.remove(0, 1);
        if (value.startsWith(u"assets/"))
            return value;
    }
    return std::nullopt;
}

std::optional<QString> BookCatalogueMerge::acceptedCoverPath(
    const std::optional<QString> &path, const QString &supportDirectory)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    // Packed covers have relative paths, which the folder check below would refuse, so they are
    // recognised by prefix. A ".." anywhere rules this branch out.
    if (trimmed.startsWith(u"assets/") && !trimmed.contains(u".."))
        return path;
    if (!supportDirectory.isEmpty() && liesInside(trimmed, supportDirectory + u"/book_covers"_s))
        return path;
    return std::nullopt;
}

std::optional<QString> BookCatalogueMerge::acceptedBookFilePath(
    const std::optional<QString> &path, const QString &supportDirectory)
{
    // Without the test for an empty support directory the folder would become "/books" at the root
    // of the file system.
    if (!path || supportDirectory.isEmpty() || !liesInside(path->trimmed(), supportDirectory + u"/books"_s))
        return std::nullopt;
    return path;
}

BookModel BookCatalogueMerge::mergedBook(
    const BookModel &incoming, const BookModel *stored, const QString &supportDirectory)
{
    // Starting from the incoming record means that each field not set again below takes the
    // server's value.
    BookModel merged = incoming;
    if (!stored) {
        merged.localCoverPath = acceptedCoverPath(incoming.localCoverPath, supportDirectory);
        merged.localFilePath = acceptedBookFilePath(incoming.localFilePath, supportDirectory);
        return merged;
    }
    // Only an absent address falls back to the stored one; an empty string sent by the server is a
    // value and replaces it.
    if (!incoming.thumbnailUrl)
        merged.thumbnailUrl = stored->thumbnailUrl;
    if (!incoming.coverUrl)
        merged.coverUrl = stored->coverUrl;
    if (!incoming.fileUrl)
        merged.fileUrl = stored->fileUrl;
    if (incoming.createdAt.trimmed().isEmpty())
        merged.createdAt = stored->createdAt;
    merged.publishDate = mergedDate(incoming.publishDate, stored, stored->publishDate);
    merged.lastDownloadDate = mergedDate(incoming.lastDownloadDate, stored, stored->lastDownloadDate);
    // The order matters: a cover the row already has comes first, then a packed one named by the
    // row, and the server's suggestion counts only when neither exists.
    if (!trimmedOrEmpty(stored->localCoverPath).isEmpty())
        merged.localCoverPath = stored->localCoverPath;
    else if (std::optional<QString> packed = bundledAssetCoverPath(stored))
        merged.localCoverPath = std::move(packed);
    else
        merged.localCoverPath = acceptedCoverPath(incoming.localCoverPath, supportDirectory);
    // A stored file path, even an empty one, keeps the incoming path out; only a null one lets it
    // be considered.
    merged.localFilePath = stored->localFilePath ? stored->localFilePath
                                                 : acceptedBookFilePath(incoming.localFilePath, supportDirectory);
    // These two come from the row whatever the list says, so a catalogue refresh cannot reset a
    // download or the reader's place.
    merged.isDownloaded = stored->isDownloaded;
    merged.readingProgress = stored->readingProgress;
    return merged;
}

bool BookCatalogueMerge::bookMetadataHasChanges(const BookModel &stored, const BookModel &incoming)
{
    // Category identifiers and names are compared after trimming, all other fields exactly as they
    // stand, so a difference in spaces alone in a title counts as a change.
    return trimmedOrEmpty(stored.categoryId) != trimmedOrEmpty(incoming.categoryId)
        || embeddedCategoryId(stored) != embeddedCategoryId(incoming)
        || embeddedCategoryName(stored) != embeddedCategoryName(incoming) || stored.title != incoming.title
        || stored.author != incoming.author || stored.createdAt != incoming.createdAt
        || stored.publishDate != incoming.publishDate || stored.lastDownloadDate != incoming.lastDownloadDate
        || stored.downloadStatus != incoming.downloadStatus || stored.readingStatus != incoming.readingStatus
        || stored.progressPercentage != incoming.progressPercentage || stored.lastReadDate != incoming.lastReadDate
        || stored.description != incoming.description || stored.isActive != incoming.isActive
        || stored.bookSegmentsPath != incoming.bookSegmentsPath || stored.timelineJsonPath != incoming.timelineJsonPath
        || stored.audioBookPath != incoming.audioBookPath;
}

bool BookCatalogueMerge::bookNeedsWrite(const BookModel &incoming, const BookModel *stored, const BookModel &merged)
{
    // A row marked deleted is written again when the server lists the book, even if the update
    // time has not moved.
    if (!stored || stored->deleted || incoming.updatedAt > stored->updatedAt)
        return true;
    const QString incomingCategory = trimmedOrEmpty(incoming.categoryId);
    if (!incomingCategory.isEmpty() && incomingCategory != trimmedOrEmpty(stored->categoryId))
        return true;
    // The addresses are compared with the merged record, not the incoming one: an address the
    // server left out was filled from the row and so does not cause a write.
    if (stored->thumbnailUrl != merged.thumbnailUrl || stored->coverUrl != merged.coverUrl
        || stored->fileUrl != merged.fileUrl)
        return true;
    if (bookMetadataHasChanges(*stored, incoming))
        return true;
    // Last: the only test that parses dates.
    return incoming.createdDateMillis() > stored->createdDateMillis();
}

BookCatalogueMerge::BookPlan BookCatalogueMerge::planBooks(const QList<BookModel> &incoming,
    const QMap<QString, BookModel> &stored, bool deleteMissing, const QString &supportDirectory)
{
    BookPlan plan;
    QSet<QString> listed;
    listed.reserve(incoming.size());
    QSet<QString> deleting;
    for (const BookModel &book : incoming) {
        // Entries marked deleted are noted here too, so the sweep for missing books further down
        // does not meet them again.
        listed.insert(book.id);
        if (book.deleted) {
            // An identifier that the list marks deleted twice still goes into the plan once.
            if (!deleting.contains(book.id)) {
                deleting.insert(book.id);
                plan.deletes.append(book.id);
            }
            continue;
        }
        const auto found = stored.constFind(book.id);
        // The pointer leads into the map itself; it stays valid because the map is const and is
        // not changed during the loop.
        const BookModel *storedBook = found == stored.constEnd() ? nullptr : &*found;
        BookModel merged = mergedBook(book, storedBook, supportDirectory);
        if (bookNeedsWrite(book, storedBook, merged))
            plan.writes.append(std::move(merged));
    }
    // An empty list says nothing about what the server holds: it never deletes.
    if (deleteMissing && !incoming.isEmpty()) {
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            if (!listed.contains(it.key()) && !deleting.contains(it.key())) {
                deleting.insert(it.key());
                plan.deletes.append(it.key());
            }
        }
    }
    return plan;
}

BookCatalogueMerge::CategoryPlan BookCatalogueMerge::planCategories(
    const QList<BookCategory> &incoming, const QMap<QString, BookCategory> &stored)
{
    CategoryPlan plan;
    for (const BookCategory &category : incoming) {
        if (category.deleted) {
            plan.deletes.append(category.id);
            continue;
        }
        const auto found = stored.constFind(category.id);
        const BookCategory *old = found == stored.constEnd() ? nullptr : &*found;
        // A zero update time with the default icon or colour is a server that filled in defaults: keep ours.
        const bool keepDefaults = old && category.updatedAt == 0;
        BookCategory resolved = category;
        // With a stored icon "fas fa-star", an update time of 0 and an incoming "fas fa-book", the
        // star stays; if nothing else differs, the category is not written at all.
        if (keepDefaults && isDefaultCategoryIcon(category.icon))
            resolved.icon = old->icon;
        if (keepDefaults && isDefaultCategoryColor(category.color))
            resolved.color = old->color;
        const QString iconUrl = trimmedOrEmpty(category.iconUrl);
        // Unlike the two addresses below, a blank icon address counts as absent, and a given one
        // is stored trimmed.
        resolved.iconUrl = !iconUrl.isEmpty() ? std::optional<QString>(iconUrl) : (old ? old->iconUrl : std::nullopt);
        if (!category.thumbnailUrl && old)
            resolved.thumbnailUrl = old->thumbnailUrl;
        if (!category.coverUrl && old)
            resolved.coverUrl = old->coverUrl;
        // The local cover comes from the row alone; a new category starts without one, whatever
        // the incoming record holds.
        resolved.localCoverPath = old ? old->localCoverPath : std::nullopt;
        // The comparison uses the resolved record, so it must follow the fallbacks above;
        // otherwise values merely missing from the answer would look like changes.
        const bool changed = !old || category.updatedAt > old->updatedAt || old->name != resolved.name
            || old->description != resolved.description || old->icon != resolved.icon
            || old->iconUrl != resolved.iconUrl || old->thumbnailUrl != resolved.thumbnailUrl
            || old->coverUrl != resolved.coverUrl || old->color != resolved.color
            || old->displayOrder != resolved.displayOrder || old->isActive != resolved.isActive
            || old->bookCount != resolved.bookCount || old->deleted != resolved.deleted;
        if (changed)
            plan.writes.append(std::move(resolved));
    }
    return plan;
}
