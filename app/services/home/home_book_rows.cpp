/*
 * Decides which books have a cover that can be shown, orders them, and folds incoming copies into
 * the list already held. Books are matched by trimmed id throughout, and a book with a blank id is
 * left out of the ordered and merged lists. An absent optional text and a blank one are treated
 * alike. The only state carried between calls is the caller's set of cover files already found,
 * plus a fallback date computed once.
 */
#include "app/services/home/home_book_rows.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace homeBookRows {

namespace {

bool isShippedPath(const QString &path)
{
    return path.startsWith(u"assets/"_s) || path.startsWith(u"/assets/"_s);
}

QString trimmedOf(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

bool hasShippedUrl(const BookModel &book)
{
    return trimmedOf(book.thumbnailUrl).startsWith(u"assets/"_s) || trimmedOf(book.coverUrl).startsWith(u"assets/"_s);
}

QString embeddedCategoryId(const BookModel &book)
{
    return book.category ? book.category->id : QString();
}

} // namespace

bool coverIsPresentable(const BookModel &book, QSet<QString> &seenFiles, const FileExists &fileExists)
{
    const QString local = trimmedOf(book.localCoverPath);
    if (!local.isEmpty()) {
        // The remembered set is asked before the disk. Only files that were found enter it, so a
        // missing cover is tested again next time and is noticed once it has arrived.
        if (isShippedPath(local) || seenFiles.contains(local))
            return true;
        // Calling an empty std::function would throw, so without a file test an ordinary path
        // counts as not found.
        if (fileExists && fileExists(local)) {
            seenFiles.insert(local);
            return true;
        }
    }
    // Also reached when a local path is set but its file is missing, so a shipped picture can
    // still stand in for it.
    return hasShippedUrl(book);
}

bool isAlreadyShownWithCover(const BookModel &book, const QList<BookModel> &shown)
{
    const QString id = book.id.trimmed();
    // Counting a blank id as shown keeps such a book from being added, as it could not be matched
    // later.
    if (id.isEmpty())
        return true;
    const auto found = std::find_if(
        shown.cbegin(), shown.cend(), [&id](const BookModel &candidate) { return candidate.id.trimmed() == id; });
    if (found == shown.cend())
        return false;
    // The local path is taken at its word here; unlike coverIsPresentable(), no file is tested.
    return !trimmedOf(found->localCoverPath).isEmpty() || hasShippedUrl(*found);
}

qint64 bookSortDate(const BookModel &book)
{
    static const qint64 fallback = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 created = book.createdDateMillis();
    // Zero and negative values mean no usable creation date; such books all share the fallback and
    // are then ordered by updatedAt and id.
    return created < 1 ? fallback : created;
}

void sortBooksByDate(QList<BookModel> &books)
{
    std::stable_sort(books.begin(), books.end(), [](const BookModel &a, const BookModel &b) {
        const qint64 dateA = bookSortDate(a);
        const qint64 dateB = bookSortDate(b);
        if (dateA != dateB)
            return dateA > dateB;
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.id < b.id;
    });
}

QList<BookModel> orderForHome(const QList<BookModel> &books)
{
    QList<BookModel> unique;
    QSet<QString> seen;
    for (const BookModel &book : books) {
        // Repeats are dropped before sorting, so the first record in input order survives,
        // whatever the dates of the others.
        const QString id = book.id.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        unique.append(book);
    }
    sortBooksByDate(unique);
    return unique;
}

QList<BookModel> mergeIncremental(const QList<BookModel> &current, const QList<BookModel> &incoming)
{
    QList<BookModel> merged;
    // Maps a trimmed id to its index in `merged`. The indexes stay right because the list is only
    // appended to or overwritten in place.
    QHash<QString, qsizetype> positions;
    for (const BookModel &book : current) {
        const QString id = book.id.trimmed();
        if (id.isEmpty())
            continue;
        if (const auto held = positions.constFind(id); held != positions.cend()) {
            merged[*held] = book;
        } else {
            positions.insert(id, merged.size());
            merged.append(book);
        }
    }
    for (const BookModel &book : incoming) {
        const QString id = book.id.trimmed();
        if (id.isEmpty())
            continue;
        // An id repeated within `incoming` also ends up here: its second copy is merged into the
        // first.
        const auto held = positions.constFind(id);
        if (held == positions.cend()) {
            positions.insert(id, merged.size());
            merged.append(book);
            continue;
        }
        // The server's copy knows nothing of the device: keep its cover, file, download and reading state.
        const BookModel &known = merged[*held];
        BookModel fresh = book;
        if (!trimmedOf(known.localCoverPath).isEmpty())
            fresh.localCoverPath = known.localCoverPath;
        if (!trimmedOf(known.localFilePath).isEmpty())
            fresh.localFilePath = known.localFilePath;
        fresh.isDownloaded = known.isDownloaded || book.isDownloaded;
        // Progress above zero on the held book wins even over a larger incoming value; a held zero
        // lets the incoming value through.
        if (known.readingProgress > 0)
            fresh.readingProgress = known.readingProgress;
        if (known.progressPercentage > 0)
            fresh.progressPercentage = known.progressPercentage;
        // `known` refers to this very element, so everything needed from it must have been read
        // before the assignment.
        merged[*held] = std::move(fresh);
    }
    return merged;
}

// Compares position by position and only the fields below, so a reordered list is different, while
// a changed title with the same updatedAt goes unnoticed.
bool listsAreEqual(const QList<BookModel> &a, const QList<BookModel> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const BookModel &x = a[i];
        const BookModel &y = b[i];
        if (x.id != y.id || x.localCoverPath.value_or(QString()) != y.localCoverPath.value_or(QString())
            || x.categoryId.value_or(QString()) != y.categoryId.value_or(QString())
            || embeddedCategoryId(x) != embeddedCategoryId(y) || x.updatedAt != y.updatedAt)
            return false;
    }
    return true;
}

QString shortTitleForLog(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return u"<untitled>"_s;
    // A title of 40 characters stays whole; one of 41 becomes 37 characters and the ellipsis, 38
    // in all.
    if (trimmed.size() <= 40)
        return trimmed;
    return trimmed.left(37) + u"…"_s;
}

QString shortIdForLog(const QString &id)
{
    const QString trimmed = id.trimmed();
    return trimmed.size() < 8 ? trimmed : trimmed.left(8);
}

} // namespace homeBookRows
