/*
 * Gives the snapshot tests a complete service whose store, clock, files and library are all under
 * their control. SnapshotHarness prepares assets and stored text, drives the service's coroutines
 * to their end with run, and reads the stored result back. OfflineSnapshotServiceTesting forwards
 * to internals that the public interface does not offer. Both work on the same service object, so
 * a test can mix public calls with checks of single rules.
 */
#pragma once

#include "app/services/books/book_local_db.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/offline_snapshots/snapshot_rules.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

// Reaches the service's private rules, which the snapshot tests check one by one.
struct OfflineSnapshotServiceTesting {
    using Service = OfflineSnapshotService;

    static QCoro::Task<std::optional<ordered_json>> loadSnapshotMap(
        Service &service, QString asset, QString key, bool preferBundledAsset)
    {
        return service.loadSnapshotMap(std::move(asset), std::move(key), preferBundledAsset);
    }
    static void parseList(const ordered_json &raw, const std::function<void(const ordered_json &)> &build)
    {
        // The rules take a pointer, whereas the tests pass a reference, so the null pointer case
        // is not reachable through these forwarders.
        SnapshotRules::parseList(&raw, build);
    }
    static QStringList parseStringList(const ordered_json &raw) { return SnapshotRules::parseStringList(&raw); }
    static std::optional<QDateTime> parseGeneratedAt(const ordered_json &raw)
    {
        return SnapshotRules::parseGeneratedAt(&raw);
    }
    static qint64 parseSortDate(const ordered_json &raw) { return SnapshotRules::parseSortDate(&raw); }
    static std::optional<BookModel> normalizeBookForReadyPreview(Service &service, const BookModel &book)
    {
        return service.m_previewBooks.normalizeBookForReadyPreview(book);
    }
    static QCoro::Task<QList<BookModel>> prepareBooksForPreview(
        Service &service, QList<BookCategory> categories, ordered_json rawBooks, QList<BookModel> books)
    {
        return service.m_previewBooks.prepareBooksForPreview(
            std::move(categories), std::move(rawBooks), std::move(books));
    }
    // The size of the lookup cache stands for the number of different assets looked for; repeating
    // a lookup does not raise it.
    static qsizetype assetProbes(const Service &service) { return service.m_previewBooks.m_assetExistsCache.size(); }
};

// A service over a temporary asset root, a counting memory store and a library in a temporary folder.
struct SnapshotHarness {
    // The order of these members matters. The library and the service take their paths from the
    // folder, and the service holds plain pointers to the clock and the library, so it must be
    // built last and destroyed first.
    QTemporaryDir dir;
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    BookLocalDb library {dir.path() + QStringLiteral("/databases"), clock};
    std::unique_ptr<OfflineSnapshotService> service = make(assetRoot());

    QString assetRoot() const { return dir.path() + QStringLiteral("/bundle"); }
    // Where the books folder is.
    QString support() const { return dir.path() + QStringLiteral("/support"); }

    std::unique_ptr<OfflineSnapshotService> make(const QString &root)
    {
        // The path is copied into the lambda, which therefore does not depend on the harness. The
        // coroutine reads it from the lambda object, so that object must live until the task ends.
        const QString folder = support();
        return std::make_unique<OfflineSnapshotService>(OfflineSnapshotService::Context {&clock, store, &library,
            AssetBundle(root), [folder]() -> QCoro::Task<std::optional<QString>> { co_return folder; }});
    }

    void writeAsset(const QString &key, const QByteArray &bytes) const
    {
        const QString path = assetRoot() + u'/' + key;
        // Asset keys contain folders, and QFile does not create them.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    void writeAsset(const QString &key, const ordered_json &document) const
    {
        writeAsset(key, QByteArray::fromStdString(document.dump()));
    }
    // The text bypasses the service, which has to notice the change by itself at its next load.
    void storeText(const QString &key, const QString &text) { run(store->setString(key, text)); }
    std::optional<ordered_json> storedDocument(const QString &key) const
    {
        // The qualified call goes straight to the base class, past any override in
        // ScriptedKvStore. A missing key is parsed as empty text.
        return json::parse(store->MemoryStore::getString(key).value_or(QString()).toStdString());
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        // The library can have work of its own under way, so runTask is told how to see whether it
        // is still busy.
        return runTask(clock, std::move(task), {.outsideWorkPending = [this] { return library.isBusy(); }});
    }
};
