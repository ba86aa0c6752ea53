// The books a snapshot keeps for its preview: those whose cover is at hand without a network.
#include "app/services/offline_snapshots/preview_book_selection.h"

#include "app/services/books/home_discovery_selection.h"
#include "app/services/offline_snapshots/snapshot_rules.h"
#include "app/utils/books/book_id.h"
#include "app/utils/text/content_text.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

PreviewBookSelection::PreviewBookSelection(AssetBundle assets)
    : m_assets(std::move(assets))
{
}

// Remembers both outcomes for the life of the object, refused paths included, so each path reaches
// the file system once. A picture that appears later under a path already found missing is not
// noticed.
bool PreviewBookSelection::assetExists(const QString &assetPath)
{
    const auto known = m_assetExistsCache.constFind(assetPath);
    if (known != m_assetExistsCache.constEnd())
        return *known;
    bool exists = false;
    try {
        const QFileInfo file(m_assets.filePath(assetPath));
        exists = file.isFile() && file.isReadable();
    } catch (const AssetBundle::Error &) {
        exists = false; // a path that would leave the bundle names no asset
    }
    m_assetExistsCache.insert(assetPath, exists);
    return exists;
}

// A non-blank local cover is accepted as it stands, without checking that the file exists.
// Otherwise the first bundled picture found becomes both addresses.
std::optional<BookModel> PreviewBookSelection::normalizeBookForReadyPreview(const BookModel &book)
{
    const QString id = contentText::trimmed(book.id);
    // An identifier that could not name a book folder is refused before it is used in an asset path.
    if (id.isEmpty() || !isValidBookId(id))
        return std::nullopt;
    if (book.localCoverPath && !contentText::isBlank(*book.localCoverPath))
        return book;
    // The book's own addresses come before the guessed file names. For id 42 with neither address
    // set, the first path to pass the prefix test is assets/offline/images/books/42.png, then the
    // same name with .jpg, .jpeg and .webp.
    QStringList candidates {contentText::trimmed(book.thumbnailUrl.value_or(QString())),
        contentText::trimmed(book.coverUrl.value_or(QString()))};
    for (const QString &extension : {u".png"_s, u".jpg"_s, u".jpeg"_s, u".webp"_s})
        candidates += kBookImagesFolder + id + extension;
    for (const QString &candidate : candidates) {
        // The prefix test drops blank and network addresses before any file lookup.
        if (candidate.startsWith(u"assets/") && assetExists(candidate))
            return book.copyWith({.coverUrl = candidate, .thumbnailUrl = candidate});
    }
    return std::nullopt;
}

QCoro::Task<QList<BookModel>> PreviewBookSelection::prepareBooksForPreview(
    QList<BookCategory> categories, ordered_json rawBooks, QList<BookModel> givenBooks)
{
    const QList<BookModel> candidates = HomeDiscoverySelection::previewBooks(
        SnapshotRules::limitBooksForPreview(givenBooks, int(givenBooks.size())), categories, 180);
    const QList<BookModel> storedBooks = SnapshotRules::parseBooks(&rawBooks);
    // Keyed by trimmed identifier; when stored books share one, the last replaces the earlier
    // ones.
    QHash<QString, BookModel> storedById;
    for (const BookModel &book : storedBooks) {
        const QString id = contentText::trimmed(book.id);
        if (!id.isEmpty())
            storedById.insert(id, book);
    }
    QList<BookModel> taken;
    QSet<QString> takenIds;
    // Returns false both for a book without an offline cover and for one already taken. A repeated
    // candidate may therefore still reach the merge below, where takenIds refuses it again.
    const auto addIfReady = [&](const BookModel &book) {
        const std::optional<BookModel> ready = normalizeBookForReadyPreview(book);
        if (!ready)
            return false;
        const QString id = contentText::trimmed(ready->id);
        if (id.isEmpty() || takenIds.contains(id))
            return false;
        takenIds.insert(id);
        taken += *ready;
        return true;
    };
    // A blank address counts as missing, so it does not hide a stored one.
    const auto pick = [](const std::optional<QString> &mine, const std::optional<QString> &stored) {
        return mine && !contentText::isBlank(*mine) ? mine : stored;
    };
    for (const BookModel &candidate : candidates) {
        if (taken.size() >= kMaxPreviewBooks)
            break;
        if (addIfReady(candidate))
            continue;
        const auto stored = storedById.constFind(contentText::trimmed(candidate.id));
        if (stored == storedById.constEnd())
            continue;
        // The stored copy's offline cover stands in for the one the fresh record lacks.
        BookModel merged = candidate;
        // Each field is chosen separately. A candidate with a network coverUrl keeps it, yet
        // becomes ready if the stored copy supplies a local cover path or a bundled thumbnail.
        merged.thumbnailUrl = pick(candidate.thumbnailUrl, stored->thumbnailUrl);
        merged.coverUrl = pick(candidate.coverUrl, stored->coverUrl);
        merged.localCoverPath = pick(candidate.localCoverPath, stored->localCoverPath);
        addIfReady(merged);
    }
    // Stored books fill only the places left: with 45 taken, at most 15 more. Those already taken
    // are skipped by identifier.
    for (const BookModel &book : storedBooks) {
        if (taken.size() >= kMaxPreviewBooks)
            break;
        addIfReady(book);
    }
    co_return taken;
}
