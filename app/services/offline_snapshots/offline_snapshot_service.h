#pragma once

#include "app/models/offline_snapshots/bookshelf_snapshot_data.h"
#include "app/models/offline_snapshots/bookshelf_snapshot_update.h"
#include "app/models/offline_snapshots/home_snapshot_data.h"
#include "app/models/offline_snapshots/home_snapshot_update.h"
#include "app/platform/files/asset_bundle.h"
#include "app/services/articles/article_snapshot_source.h"
#include "app/services/offline_snapshots/preview_book_selection.h"
#include "app/utils/async/serial_chain.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/json/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookLocalDb;
class Clock;
class KvStore;
class PrefsStore;

// Keeps JSON snapshots of what the home page and the bookshelf last showed, so both fill at once and without a
// network, seeds them from the bundled asset files, and fills an empty book library from the bookshelf snapshot
// once per run. Reads answer a value and never fail; writes are queued on a home and a bookshelf chain so that
// each sees the one before it, and every step swallows its own failure. Used on the UI thread; long texts are
// decoded and documents encoded on worker threads.
class OfflineSnapshotService : public ArticleSnapshotSource {
public:
    static inline const QString kHomeSnapshotKey = QStringLiteral("offline.home_snapshot.v2");
    static inline const QString kHomePreviewKey = QStringLiteral("offline.home_preview.v1");
    static inline const QString kBookshelfSnapshotKey = QStringLiteral("offline.bookshelf_snapshot.v2");
    static inline const QString kSeededFlagKey = QStringLiteral("offline.seeded_from_assets.v2");
    static inline const QString kHomeSnapshotAsset = QStringLiteral("assets/offline/home_snapshot.json");
    static inline const QString kHomePreviewAsset = QStringLiteral("assets/offline/home_preview.json");
    static inline const QString kBookshelfSnapshotAsset = QStringLiteral("assets/offline/bookshelf_snapshot.json");
    // The seed books' content, one folder per book laid out as the books folder holds a download.
    static inline const QString kSeedBooksFolder = QStringLiteral("assets/offline/books/");
    // The seed books whose content has been placed once (or found downloaded): a book deleted from the shelf
    // afterwards stays deleted.
    static inline const QString kSeedBooksPlacedKey = QStringLiteral("offline.seed_books_placed.v1");
    // Longer texts are decoded on a worker: decoding them would hold up a frame.
    static constexpr qsizetype kForegroundDecodeLimit = 65536;

    struct Context {
        const Clock *clock = nullptr;
        // Null: the process's store, once it has been chosen.
        std::shared_ptr<KvStore> preferences;
        // Null: BookLocalDb::instance().
        BookLocalDb *library = nullptr;
        AssetBundle assets = AssetBundle::root();
        // Null: getSupportPathOrNull, the folder that holds the books folder.
        std::function<QCoro::Task<std::optional<QString>>()> supportPath {};
    };

    explicit OfflineSnapshotService(Context context);
    ~OfflineSnapshotService() override;
    OfflineSnapshotService(const OfflineSnapshotService &) = delete;
    OfflineSnapshotService &operator=(const OfflineSnapshotService &) = delete;

    // The process's service: the system clock, the chosen store, the library and the bundled assets.
    static OfflineSnapshotService &instance();

    QCoro::Task<BookshelfSnapshotData> readBookshelfSnapshot(bool preferBundledAsset = false);
    // Completes once this save's step of the bookshelf chain has run; never fails.
    QCoro::Task<> saveBookshelfSnapshot(BookshelfSnapshotUpdate update);
    // One run per process: every call, concurrent or later, waits for that same run. Never fails.
    QCoro::Task<> bootstrapBookDataIfNeeded();
    // Waits for that run while it is under way and the book is one the program ships with content, so that a book
    // opened on the first start finds its content in place; returns at once otherwise. Never fails.
    QCoro::Task<> awaitSeedPlacement(QString bookId);

    QCoro::Task<HomeSnapshotData> readHomeSnapshot();
    // The light document: stored preview, else the stored full snapshot reduced, else the preview asset.
    QCoro::Task<HomeSnapshotData> readHomePreview();
    // Completes once this save's step of the home chain has run; never fails.
    QCoro::Task<> saveHomeSnapshot(HomeSnapshotUpdate update);
    QCoro::Task<std::optional<ArticleModel>> findHomeArticleById(QString articleId) override;
    QCoro::Task<> warmHomeArticleIndex();

    // How many stored or bundled texts have been decoded so far (cache hits decode nothing).
    int decodeCount() const { return m_decodeCount; }

private:
    friend struct OfflineSnapshotServiceTesting;

    using ArticleIndex = QHash<QString, ordered_json>;
    enum class SnapshotSlot { None, Home, Bookshelf };
    struct CachedSnapshot {
        QString text;
        std::shared_ptr<const ordered_json> document;
    };

    // Loading.
    QCoro::Task<PrefsStore> prefs();
    BookLocalDb &library();
    QCoro::Task<std::optional<ordered_json>> loadSnapshotMap(
        QString asset, QString key, bool preferBundledAsset = false);
    QCoro::Task<std::optional<ordered_json>> readRuntimeSnapshot(QString key);
    QCoro::Task<std::optional<ordered_json>> readBundledSnapshot(QString asset);
    QCoro::Task<ordered_json> decodeText(QString text);
    QCoro::Task<std::optional<ordered_json>> decodeAndRemember(QString text, SnapshotSlot slot);
    CachedSnapshot *cacheFor(SnapshotSlot slot);
    static SnapshotSlot slotOf(const QString &key);
    QString nowIso() const;

    // Bookshelf and bootstrap.
    QCoro::Task<> runSaveBookshelfSnapshot(BookshelfSnapshotUpdate update);
    QCoro::Task<> runBootstrapBookData();
    QCoro::Task<> seedRuntimeSnapshotsIfMissing(PrefsStore store);
    QCoro::Task<> seedHomeSnapshots(PrefsStore store);
    QCoro::Task<> seedBookshelfSnapshot(PrefsStore store);
    QCoro::Task<> seedRuntimeSnapshotIfMissing(QString asset, PrefsStore store, QString key);
    QCoro::Task<> backfillBundledPreviewMedia(QList<BookModel> libraryBooks, BookshelfSnapshotData snapshot);
    QCoro::Task<> placeSeedBookContent(PrefsStore store, QList<BookModel> seedBooks);

    // Home.
    QCoro::Task<> runSaveHomeSnapshot(HomeSnapshotUpdate update);
    QCoro::Task<std::optional<ordered_json>> decodeStoredHomePreview();
    QCoro::Task<std::optional<ordered_json>> decodeStoredFullAsPreview();
    QCoro::Task<ArticleIndex> loadHomeArticleRawIndex();
    void forgetHomeArticleIndex();

    Context m_context;
    PreviewBookSelection m_previewBooks;
    SingleFlight<> m_bootstrapRun;
    bool m_bootstrapStarted = false;
    SerialChain m_homeWriteChain;
    SerialChain m_bookshelfWriteChain;
    std::optional<ArticleIndex> m_homeArticleIndex;
    quint64 m_homeIndexGeneration = 0;
    CachedSnapshot m_homeSnapshot;
    CachedSnapshot m_bookshelfSnapshot;
    int m_decodeCount = 0;
};
