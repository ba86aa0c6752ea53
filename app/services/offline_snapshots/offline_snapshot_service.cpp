/*
 * Fetches a snapshot document from the key-value store or from the bundled assets and falls back
 * to the other source when the first has none. The two readers turn exceptions into an empty
 * result, while the decoding steps beneath them throw. Stored home and bookshelf texts pass
 * through a one-entry cache each, matched on the full text; bundled texts are decoded on every
 * read. Long texts go to a worker whose lambdas capture no service state, so the caches and the
 * decode counter are touched only outside the worker.
 */
#include "app/services/offline_snapshots/offline_snapshot_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/books/book_local_db.h"
#include "app/services/offline_snapshots/snapshot_codec.h"
#include "app/services/offline_snapshots/snapshot_rules.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

// The selection is built from m_context.assets because the parameter has been moved from by then.
// This relies on m_context being declared before m_previewBooks in the class.
OfflineSnapshotService::OfflineSnapshotService(Context context)
    : m_context(std::move(context))
    , m_previewBooks(m_context.assets)
{
}

OfflineSnapshotService::~OfflineSnapshotService() = default;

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

// The clock is dereferenced unchecked although Context defaults it to null, so a caller must have
// supplied one.
QString OfflineSnapshotService::nowIso() const
{
    return json::formatIsoUtc(m_context.clock->nowUtcMicros());
}

// Matching is exact. The home preview key maps to None, so its text is never cached and is decoded
// on each read.
OfflineSnapshotService::SnapshotSlot OfflineSnapshotService::slotOf(const QString &key)
{
    if (key == kHomeSnapshotKey)
        return SnapshotSlot::Home;
    if (key == kBookshelfSnapshotKey)
        return SnapshotSlot::Bookshelf;
    return SnapshotSlot::None;
}

// Returns a pointer into this object, or null for None, which callers must test before use.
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

// The second source is read only when the first gives no document. Blank, malformed and non-object
// texts all count as none, but an empty JSON object is a document and stops the fallback.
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

// Throws std::runtime_error for a text that is not a JSON object, on either path. The count rises
// before decoding, so failed attempts are included.
QCoro::Task<ordered_json> OfflineSnapshotService::decodeText(QString text)
{
    ++m_decodeCount;
    // The limit counts UTF-16 units and is inclusive: 65536 units are decoded here, 65537 go to
    // the worker.
    if (text.size() <= kForegroundDecodeLimit)
        co_return snapshotCodec::decodeDocument(text);
    QCoro::Task<std::shared_ptr<snapshotCodec::Decoded>> decoding = threadHandOff::run([text = std::move(text)] {
        return std::make_shared<snapshotCodec::Decoded>(snapshotCodec::decodeOffThread(text));
    });
    // A failure comes back as text inside the result and is thrown again here, so callers see the
    // same kind of error whichever thread decoded.
    const std::shared_ptr<snapshotCodec::Decoded> decoded = co_await decoding;
    if (!decoded->document)
        throw std::runtime_error(decoded->error.toStdString());
    co_return std::move(*decoded->document);
}

// Decodes a text and stores it with its document in the slot's cache; the caller gets a separate
// document it may change. Throws like decodeText, and a failed decode leaves the earlier cache
// entry as it was.
QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::decodeAndRemember(QString text, SnapshotSlot slot)
{
    CachedSnapshot *cache = cacheFor(slot);
    if (cache == nullptr) {
        QCoro::Task<ordered_json> decoding = decodeText(text);
        ordered_json document = co_await std::move(decoding);
        co_return document;
    }
    // Counted only after the uncached branch has returned, because decodeText counts for itself
    // and one decode would otherwise count twice.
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
    // The text is copied into the lambda, not moved, since it is needed after the wait to fill the
    // cache entry.
    QCoro::Task<std::shared_ptr<DecodedCopy>> decoding = threadHandOff::run([text] {
        auto result = std::make_shared<DecodedCopy>(DecodedCopy {snapshotCodec::decodeOffThread(text), nullptr});
        if (result->decoded.document)
            result->cached = std::make_shared<const ordered_json>(*result->decoded.document);
        return result;
    });
    const std::shared_ptr<DecodedCopy> result = co_await decoding;
    if (!result->decoded.document)
        throw std::runtime_error(result->decoded.error.toStdString());
    // Text and document are replaced together. If reads overlap, the last to finish decides the
    // entry, and an entry holding an older text simply fails the comparison on the next read.
    if (CachedSnapshot *current = cacheFor(slot))
        *current = {text, result->cached};
    co_return std::move(result->decoded.document);
}

QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::readRuntimeSnapshot(QString key)
{
    // The whole read sits inside the try, so a store or decoding error ends as an empty result and
    // loadSnapshotMap can go on to the asset.
    try {
        QCoro::Task<PrefsStore> choosing = prefs();
        const PrefsStore store = co_await std::move(choosing);
        // A missing key is treated like a blank text.
        const QString text = store.getString(key).value_or(QString());
        const SnapshotSlot slot = slotOf(key);
        // Blank text also empties the slot, which releases the document kept for a value that is
        // gone.
        if (contentText::isBlank(text)) {
            if (CachedSnapshot *cache = cacheFor(slot))
                *cache = {};
            co_return std::nullopt;
        }
        // Comparing the whole text means a changed stored value misses without any explicit
        // invalidation. The document is tested too, because an emptied slot holds a null one.
        if (CachedSnapshot *cache = cacheFor(slot); cache && cache->document && cache->text == text) {
            // The caller may change its copy: the cached document itself is never handed out.
            if (text.size() <= kForegroundDecodeLimit)
                co_return ordered_json(*cache->document);
            // Handed back behind a pointer: a future's result is copied out of it, and that copy would be deep.
            QCoro::Task<std::shared_ptr<ordered_json>> copying = threadHandOff::run(
                [document = cache->document] { return std::make_shared<ordered_json>(*document); });
            // The lambda holds its own shared pointer, so the document outlives a replacement of
            // the slot during this wait.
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

// Goes through decodeText and not the cache, so reading the same asset twice decodes it twice.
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
