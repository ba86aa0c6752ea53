#include "app/services/offline_snapshots/offline_snapshot_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/offline_snapshots/snapshot_codec.h"
#include "app/services/startup/service_registry.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/books/book_id.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

OfflineSnapshotService::OfflineSnapshotService(Context context)
    : m_context(std::move(context))
{
}

OfflineSnapshotService::~OfflineSnapshotService() = default;

OfflineSnapshotService &OfflineSnapshotService::instance()
{
    static SystemClock clock;
    return ServiceRegistry::current().get<OfflineSnapshotService>(
        [] { return std::make_shared<OfflineSnapshotService>(Context {.clock = &clock, .preferences = nullptr}); });
}

QCoro::Task<PrefsStore> OfflineSnapshotService::prefs()
{
    if (m_context.preferences)
        co_return PrefsStore(m_context.preferences);
    QCoro::Task<PrefsStore> choosing = PrefsStore::getInstance();
    PrefsStore store = co_await std::move(choosing);
    co_return store;
}

BookLocalDb &OfflineSnapshotService::library()
{
    return m_context.library ? *m_context.library : BookLocalDb::instance();
}

QString OfflineSnapshotService::nowIso() const
{
    return json::formatIsoUtc(m_context.clock->nowUtcMicros());
}

OfflineSnapshotService::SnapshotSlot OfflineSnapshotService::slotOf(const QString &key)
{
    if (key == kHomeSnapshotKey)
        return SnapshotSlot::Home;
    if (key == kBookshelfSnapshotKey)
        return SnapshotSlot::Bookshelf;
    return SnapshotSlot::None;
}

OfflineSnapshotService::CachedSnapshot *OfflineSnapshotService::cacheFor(SnapshotSlot slot)
{
    switch (slot) {
    case SnapshotSlot::Home:
        return &m_homeSnapshot;
    case SnapshotSlot::Bookshelf:
        return &m_bookshelfSnapshot;
    case SnapshotSlot::None:
        break;
    }
    return nullptr;
}

QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::loadSnapshotMap(
    QString asset, QString key, bool preferBundledAsset)
{
    if (preferBundledAsset) {
        QCoro::Task<std::optional<ordered_json>> bundled = readBundledSnapshot(asset);
        if (std::optional<ordered_json> document = co_await std::move(bundled))
            co_return document;
        QCoro::Task<std::optional<ordered_json>> stored = readRuntimeSnapshot(key);
        std::optional<ordered_json> document = co_await std::move(stored);
        co_return document;
    }
    QCoro::Task<std::optional<ordered_json>> stored = readRuntimeSnapshot(key);
    if (std::optional<ordered_json> document = co_await std::move(stored))
        co_return document;
    QCoro::Task<std::optional<ordered_json>> bundled = readBundledSnapshot(asset);
    std::optional<ordered_json> document = co_await std::move(bundled);
    co_return document;
}

QCoro::Task<ordered_json> OfflineSnapshotService::decodeText(QString text)
{
    ++m_decodeCount;
    if (text.size() <= kForegroundDecodeLimit)
        co_return snapshotCodec::decodeDocument(text);
    QCoro::Task<std::shared_ptr<snapshotCodec::Decoded>> decoding = threadHandOff::run([text = std::move(text)] {
        return std::make_shared<snapshotCodec::Decoded>(snapshotCodec::decodeOffThread(text));
    });
    const std::shared_ptr<snapshotCodec::Decoded> decoded = co_await decoding;
    if (!decoded->document)
        throw std::runtime_error(decoded->error.toStdString());
    co_return std::move(*decoded->document);
}

QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::decodeAndRemember(QString text, SnapshotSlot slot)
{
    CachedSnapshot *cache = cacheFor(slot);
    if (cache == nullptr) {
        QCoro::Task<ordered_json> decoding = decodeText(text);
        ordered_json document = co_await std::move(decoding);
        co_return document;
    }
    ++m_decodeCount;
    if (text.size() <= kForegroundDecodeLimit) {
        ordered_json document = snapshotCodec::decodeDocument(text);
        *cache = {text, std::make_shared<const ordered_json>(document)};
        co_return document;
    }
    // The cache's own copy of a long document is made on the worker too: copying it would hold up a frame.
    struct DecodedCopy {
        snapshotCodec::Decoded decoded;
        std::shared_ptr<const ordered_json> cached;
    };
    QCoro::Task<std::shared_ptr<DecodedCopy>> decoding = threadHandOff::run([text] {
        auto result = std::make_shared<DecodedCopy>(DecodedCopy {snapshotCodec::decodeOffThread(text), nullptr});
        if (result->decoded.document)
            result->cached = std::make_shared<const ordered_json>(*result->decoded.document);
        return result;
    });
    const std::shared_ptr<DecodedCopy> result = co_await decoding;
    if (!result->decoded.document)
        throw std::runtime_error(result->decoded.error.toStdString());
    if (CachedSnapshot *current = cacheFor(slot))
        *current = {text, result->cached};
    co_return std::move(result->decoded.document);
}

QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::readRuntimeSnapshot(QString key)
{
    try {
        QCoro::Task<PrefsStore> choosing = prefs();
        const PrefsStore store = co_await std::move(choosing);
        const QString text = store.getString(key).value_or(QString());
        const SnapshotSlot slot = slotOf(key);
        if (contentText::isBlank(text)) {
            if (CachedSnapshot *cache = cacheFor(slot))
                *cache = {};
            co_return std::nullopt;
        }
        if (CachedSnapshot *cache = cacheFor(slot); cache && cache->document && cache->text == text) {
            // The caller may change its copy: the cached document itself is never handed out.
            if (text.size() <= kForegroundDecodeLimit)
                co_return ordered_json(*cache->document);
            // Handed back behind a pointer: a future's result is copied out of it, and that copy would be deep.
            QCoro::Task<std::shared_ptr<ordered_json>> copying = threadHandOff::run(
                [document = cache->document] { return std::make_shared<ordered_json>(*document); });
            const std::shared_ptr<ordered_json> copy = co_await copying;
            co_return std::move(*copy);
        }
        QCoro::Task<std::optional<ordered_json>> decoding = decodeAndRemember(text, slot);
        std::optional<ordered_json> document = co_await std::move(decoding);
        co_return document;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Offline runtime snapshot read failed: " + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::readBundledSnapshot(QString asset)
{
    try {
        const QString text = QString::fromUtf8(m_context.assets.load(asset));
        QCoro::Task<ordered_json> decoding = decodeText(text);
        ordered_json document = co_await std::move(decoding);
        co_return document;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Offline bundled snapshot read failed (" + asset
                + "): " + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

void OfflineSnapshotService::parseList(const ordered_json *raw, const Builder &build)
{
    if (raw == nullptr || !raw->is_array())
        return;
    for (const ordered_json &element : *raw) {
        if (!element.is_object())
            continue;
        try {
            build(element);
        } catch (const std::exception &) {
            // A record that cannot be built is skipped; the rest of the list stays.
        }
    }
}

QStringList OfflineSnapshotService::parseStringList(const ordered_json *raw)
{
    if (raw == nullptr || !raw->is_array())
        return {};
    QStringList texts;
    for (const ordered_json &element : *raw)
        texts += element.is_null() ? QString() : contentText::textForm(element);
    return dedupeStringList(texts);
}

QStringList OfflineSnapshotService::dedupeStringList(const QStringList &texts)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &text : texts) {
        const QString trimmedText = contentText::trimmed(text);
        if (trimmedText.isEmpty() || seen.contains(trimmedText))
            continue;
        seen.insert(trimmedText);
        result += trimmedText;
    }
    return result;
}

std::optional<QDateTime> OfflineSnapshotService::parseGeneratedAt(const ordered_json *raw)
{
    if (raw == nullptr || raw->is_null())
        return std::nullopt;
    const QString text = contentText::trimmed(contentText::textForm(*raw));
    if (text.isEmpty())
        return std::nullopt;
    std::optional<QDateTime> time = json::parseIsoTime(text);
    if (time)
        time = time->toUTC();
    return time;
}

QList<BookModel> OfflineSnapshotService::parseBooks(const ordered_json *raw)
{
    QList<BookModel> books;
    parseList(raw, [&](const ordered_json &object) { books += BookModel::fromJson(object); });
    return books;
}

QList<BookCategory> OfflineSnapshotService::parseCategories(const ordered_json *raw)
{
    QList<BookCategory> categories;
    parseList(raw, [&](const ordered_json &object) { categories += BookCategory::fromJson(object); });
    return categories;
}

ordered_json OfflineSnapshotService::jsonList(const QList<BookModel> &books)
{
    ordered_json list = ordered_json::array();
    for (const BookModel &book : books)
        list.push_back(book.toJson());
    return list;
}

ordered_json OfflineSnapshotService::jsonList(const QList<BookCategory> &categories)
{
    ordered_json list = ordered_json::array();
    for (const BookCategory &category : categories)
        list.push_back(category.toJson());
    return list;
}

ordered_json OfflineSnapshotService::stringList(const QStringList &texts)
{
    ordered_json list = ordered_json::array();
    for (const QString &text : texts)
        list.push_back(text);
    return list;
}

qint64 OfflineSnapshotService::bookSortDate(const BookModel &book)
{
    return std::max<qint64>(0, book.createdDateMillis());
}

QList<BookModel> OfflineSnapshotService::limitBooksForPreview(const QList<BookModel> &books, int limit)
{
    if (limit < 1)
        return {};
    QList<BookModel> sorted;
    for (const BookModel &book : books) {
        if (!contentText::isBlank(book.id))
            sorted += book;
    }
    // Stable: books of one date keep their input order, so the same input always saves the same list.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const BookModel &a, const BookModel &b) { return bookSortDate(a) > bookSortDate(b); });
    QList<BookModel> result;
    QSet<QString> seen;
    for (const BookModel &book : sorted) {
        if (result.size() >= limit)
            break;
        const QString id = contentText::trimmed(book.id);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        result += book;
    }
    return result;
}

bool OfflineSnapshotService::assetExists(const QString &assetPath)
{
    const auto known = m_assetExistsCache.constFind(assetPath);
    if (known != m_assetExistsCache.constEnd())
        return *known;
    bool exists = false;
    try {
        const QFileInfo file(m_context.assets.filePath(assetPath));
        exists = file.isFile() && file.isReadable();
    } catch (const AssetBundle::Error &) {
        exists = false; // a path that would leave the bundle names no asset
    }
    m_assetExistsCache.insert(assetPath, exists);
    return exists;
}

std::optional<BookModel> OfflineSnapshotService::normalizeBookForReadyPreview(const BookModel &book)
{
    const QString id = contentText::trimmed(book.id);
    // An identifier that could not name a book folder is refused before it is used in an asset path.
    if (id.isEmpty() || !isValidBookId(id))
        return std::nullopt;
    if (book.localCoverPath && !contentText::isBlank(*book.localCoverPath))
        return book;
    QStringList candidates {contentText::trimmed(book.thumbnailUrl.value_or(QString())),
        contentText::trimmed(book.coverUrl.value_or(QString()))};
    for (const QString &extension : {u".png"_s, u".jpg"_s, u".jpeg"_s, u".webp"_s})
        candidates += kBookImagesFolder + id + extension;
    for (const QString &candidate : candidates) {
        if (candidate.startsWith(u"assets/") && assetExists(candidate))
            return book.copyWith({.coverUrl = candidate, .thumbnailUrl = candidate});
    }
    return std::nullopt;
}

QCoro::Task<QList<BookModel>> OfflineSnapshotService::prepareBooksForPreview(
    QList<BookCategory> categories, ordered_json rawBooks, QList<BookModel> givenBooks)
{
    const QList<BookModel> candidates = HomeDiscoverySelection::previewBooks(
        limitBooksForPreview(givenBooks, int(givenBooks.size())), categories, 180);
    const QList<BookModel> storedBooks = parseBooks(&rawBooks);
    QHash<QString, BookModel> storedById;
    for (const BookModel &book : storedBooks) {
        const QString id = contentText::trimmed(book.id);
        if (!id.isEmpty())
            storedById.insert(id, book);
    }
    QList<BookModel> taken;
    QSet<QString> takenIds;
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
        merged.thumbnailUrl = pick(candidate.thumbnailUrl, stored->thumbnailUrl);
        merged.coverUrl = pick(candidate.coverUrl, stored->coverUrl);
        merged.localCoverPath = pick(candidate.localCoverPath, stored->localCoverPath);
        addIfReady(merged);
    }
    for (const BookModel &book : storedBooks) {
        if (taken.size() >= kMaxPreviewBooks)
            break;
        addIfReady(book);
    }
    co_return taken;
}
