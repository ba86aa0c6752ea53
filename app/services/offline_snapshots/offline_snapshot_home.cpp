// The home snapshot: reads, the light preview, the family-exclusive save and the article index.
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/offline_snapshots/snapshot_codec.h"
#include "app/services/offline_snapshots/snapshot_rules.h"
#include "app/storage/prefs_store.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <vector>

// Gives empty data when no document can be loaded, so callers cannot tell that from a snapshot
// without content.
QCoro::Task<HomeSnapshotData> OfflineSnapshotService::readHomeSnapshot()
{
    QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomeSnapshotAsset, kHomeSnapshotKey);
    const std::optional<ordered_json> document = co_await std::move(loading);
    if (!document)
        co_return HomeSnapshotData {};
    co_return SnapshotRules::parseHomeSnapshot(*document);
}

// Reads only the stored preview text and leaves m_homeSnapshot and the article index alone.
// Missing or blank text gives none before a decode is counted.
QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::decodeStoredHomePreview()
{
    QCoro::Task<PrefsStore> choosing = prefs();
    const PrefsStore store = co_await std::move(choosing);
    const std::optional<QString> text = store.getString(kHomePreviewKey);
    if (!text || contentText::isBlank(*text))
        co_return std::nullopt;
    ++m_decodeCount;
    // The job captures a copy of the text, so the worker does not depend on this coroutine's
    // locals.
    QCoro::Task<std::shared_ptr<snapshotCodec::Decoded>> decoding = threadHandOff::run(
        [text = *text] { return std::make_shared<snapshotCodec::Decoded>(snapshotCodec::decodeOffThread(text)); });
    const std::shared_ptr<snapshotCodec::Decoded> decoded = co_await decoding;
    co_return std::move(decoded->document);
}

// Derives a preview from the stored full snapshot for when no usable preview is stored. The cut to
// preview form happens in the same worker job as the decode, so only the reduced document comes
// back; it is not written to the store.
QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::decodeStoredFullAsPreview()
{
    QCoro::Task<PrefsStore> choosing = prefs();
    const PrefsStore store = co_await std::move(choosing);
    const std::optional<QString> text = store.getString(kHomeSnapshotKey);
    if (!text || contentText::isBlank(*text))
        co_return std::nullopt;
    ++m_decodeCount;
    QCoro::Task<std::shared_ptr<snapshotCodec::Decoded>> decoding = threadHandOff::run([text = *text] {
        auto decoded = std::make_shared<snapshotCodec::Decoded>(snapshotCodec::decodeOffThread(text));
        if (decoded->document)
            decoded->document = snapshotCodec::homePreviewForm(std::move(*decoded->document));
        return decoded;
    });
    const std::shared_ptr<snapshotCodec::Decoded> decoded = co_await decoding;
    co_return std::move(decoded->document);
}

// Tries three sources in turn: the stored preview, the stored full snapshot cut down, and finally
// the regular load with the preview asset. Parsing sits inside the first two try blocks, so a
// document that decodes but cannot be parsed also leads on to the next source. The last source has
// no such guard, and its exceptions reach the caller.
QCoro::Task<HomeSnapshotData> OfflineSnapshotService::readHomePreview()
{
    try {
        QCoro::Task<std::optional<ordered_json>> preview = decodeStoredHomePreview();
        if (const std::optional<ordered_json> document = co_await std::move(preview))
            co_return SnapshotRules::parseHomeSnapshot(*document);
    } catch (const std::exception &) {
        // The next source answers instead.
    }
    try {
        QCoro::Task<std::optional<ordered_json>> reduced = decodeStoredFullAsPreview();
        if (const std::optional<ordered_json> document = co_await std::move(reduced))
            co_return SnapshotRules::parseHomeSnapshot(*document);
    } catch (const std::exception &) {
    }
    QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomePreviewAsset, kHomePreviewKey);
    const std::optional<ordered_json> document = co_await std::move(loading);
    if (!document)
        co_return HomeSnapshotData {};
    co_return SnapshotRules::parseHomeSnapshot(*document);
}

QCoro::Task<> OfflineSnapshotService::saveHomeSnapshot(HomeSnapshotUpdate update)
{
    // Shares m_homeWriteChain with the seeding of the home keys, since both write the full
    // snapshot and the preview. The update is passed on by value, so the coroutine owns its copy.
    QCoro::Task<> step
        = m_homeWriteChain.run<void>([this, update = std::move(update)]() { return runSaveHomeSnapshot(update); });
    co_await std::move(step);
}

// Changes only what the update carries and leaves the other members of the loaded document in
// place. The full text and the preview are encoded from the same document, so they describe the
// same content. A standard exception is logged and not passed on to the caller.
QCoro::Task<> OfflineSnapshotService::runSaveHomeSnapshot(HomeSnapshotUpdate update)
{
    try {
        QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomeSnapshotAsset, kHomeSnapshotKey);
        ordered_json document = (co_await std::move(loading)).value_or(ordered_json::object());
        if (!document.contains("schemaVersion"))
            document["schemaVersion"] = 1;
        document["generatedAt"] = nowIso();
        if (update.banners) {
            ordered_json banners = ordered_json::array();
            for (const BannerItem &banner : *update.banners)
                banners.push_back(banner.toJson());
            document["banners"] = std::move(banners);
        }
        if (update.categories)
            document["categories"] = SnapshotRules::jsonList(*update.categories);
        if (update.books) {
            // These iterators point into the document, and ordered_json keeps its members in a
            // vector, so adding a member can invalidate them. They are therefore looked up after
            // the categories are written and are not used once the books have been.
            const auto stored = document.find("books");
            const auto categories = document.find("categories");
            QCoro::Task<QList<BookModel>> preparing = m_previewBooks.prepareBooksForPreview(
                SnapshotRules::parseCategories(categories == document.end() ? nullptr : &*categories),
                stored == document.end() ? ordered_json() : *stored, *update.books);
            document["books"] = SnapshotRules::jsonList(co_await std::move(preparing));
        }
        // Merging the article lists walks every stored body: it runs on the worker with the encoding.
        struct Finished {
            std::shared_ptr<const ordered_json> document;
            snapshotCodec::EncodedHome texts;
        };
        // The document moves into the job, which edits it in place and hence needs a mutable
        // lambda. From here on the local one is moved from, and the finished document comes back
        // in the result.
        QCoro::Task<Finished> finishing = threadHandOff::run([document = std::move(document), update]() mutable {
            SnapshotRules::applyHomeLists(document, update);
            auto shared = std::make_shared<const ordered_json>(std::move(document));
            return Finished {shared, snapshotCodec::encodeHome(*shared)};
        });
        const Finished finished = co_await finishing;
        const snapshotCodec::EncodedHome &texts = finished.texts;
        const std::shared_ptr<const ordered_json> &shared = finished.document;
        QCoro::Task<PrefsStore> choosing = prefs();
        PrefsStore store = co_await std::move(choosing);
        QCoro::Task<bool> storingFull = store.setString(kHomeSnapshotKey, texts.full);
        if (!co_await std::move(storingFull))
            throw std::runtime_error("the store refused the home snapshot");
        QCoro::Task<bool> storingPreview = store.setString(kHomePreviewKey, texts.preview);
        if (!co_await std::move(storingPreview))
            throw std::runtime_error("the store refused the home preview");
        // Reached only after the store has accepted both texts. The article index was built from
        // the document replaced here, so it is dropped as well.
        m_homeSnapshot = {texts.full, shared};
        forgetHomeArticleIndex();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Offline home snapshot save failed: " + QString::fromUtf8(error.what());
    }
}

// Resetting alone would not be enough: an index load that is suspended at this moment would put
// its outdated result back afterwards. The raised generation lets it notice the change.
void OfflineSnapshotService::forgetHomeArticleIndex()
{
    m_homeArticleIndex.reset();
    ++m_homeIndexGeneration;
}

// Maps article ids to their raw JSON across the home lists. The first entry for an id stays unless
// it lacks content and a later one has it: if the first list has an article without content and
// the second has it with content, the second is kept, and a third changes nothing.
QCoro::Task<OfflineSnapshotService::ArticleIndex> OfflineSnapshotService::loadHomeArticleRawIndex()
{
    if (m_homeArticleIndex)
        co_return ArticleIndex(*m_homeArticleIndex);
    // Read before the load suspends, so that the comparison at the end covers the whole wait.
    const quint64 generation = m_homeIndexGeneration;
    QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomeSnapshotAsset, kHomeSnapshotKey);
    const std::optional<ordered_json> document = co_await std::move(loading);
    ArticleIndex index;
    if (document) {
        for (const char *field : SnapshotRules::kHomeArticleFields) {
            const auto list = document->find(field);
            if (list == document->end() || !list->is_array())
                continue;
            for (const ordered_json &element : *list) {
                if (!element.is_object())
                    continue;
                const QString id = SnapshotRules::rawArticleId(element);
                if (id.isEmpty())
                    continue;
                const auto found = index.find(id);
                if (found == index.end())
                    index.insert(id, element);
                else if (SnapshotRules::rawArticleHasContent(element) && !SnapshotRules::rawArticleHasContent(*found))
                    *found = element;
            }
        }
    }
    // A save or a seed during the load made this index stale: answer it, but do not keep it.
    if (generation == m_homeIndexGeneration)
        m_homeArticleIndex = index;
    co_return index;
}

// The index holds raw JSON, so only the article asked for is turned into a model. A blank or
// unknown id gives none, and so does a standard exception while loading or parsing.
QCoro::Task<std::optional<ArticleModel>> OfflineSnapshotService::findHomeArticleById(QString articleId)
{
    try {
        const QString id = contentText::trimmed(articleId);
        if (id.isEmpty())
            co_return std::nullopt;
        QCoro::Task<ArticleIndex> indexing = loadHomeArticleRawIndex();
        const ArticleIndex index = co_await std::move(indexing);
        const auto found = index.constFind(id);
        if (found == index.constEnd())
            co_return std::nullopt;
        co_return ArticleModel::fromJson(*found);
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

// Builds the index ahead of the first lookup and discards the returned copy; the use lies in what
// loadHomeArticleRawIndex keeps. A failure can be ignored, because a later lookup loads the index
// itself when none is kept.
QCoro::Task<> OfflineSnapshotService::warmHomeArticleIndex()
{
    try {
        QCoro::Task<ArticleIndex> indexing = loadHomeArticleRawIndex();
        co_await std::move(indexing);
    } catch (const std::exception &) {
    }
}
