// zelmora-tool background-sync: runs one shared background sync at once against the configured back end and
// prints what the offline snapshots and the sync's stamps hold afterwards.
#include "app/config/api_settings.h"
#include "app/platform/http/http_overrides.h"
#include "app/services/home/background_sync_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/shell/app_services.h"
#include "app/storage/db_service.h"
#include "app/storage/kv_store.h"
#include "app/storage/kv_store_factory.h"
#include "tool_command.h"

#include <QEventLoop>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Filled in by runOneSync() and read by runBackgroundSync() once the event loop is over. An empty
// `failure` means that the sync completed.
struct SyncOutcome {
    HomeSnapshotData home;
    BookshelfSnapshotData bookshelf;
    std::shared_ptr<KvStore> store;
    QString failure;
    bool done = false;
};

// Opens the key-value store and the database, runs the sync and then reads the snapshots back. It
// holds references to the caller's outcome and loop across its suspensions, so both must live
// until it finishes.
QCoro::Task<> runOneSync(SyncOutcome &outcome, QEventLoop &loop)
{
    try {
        QCoro::Task<std::shared_ptr<KvStore>> choosing = createStore();
        // Kept in the outcome, since the stamps are printed from it after this coroutine has
        // ended.
        outcome.store = co_await std::move(choosing);
        // Lives only inside the try block: it is gone before the snapshots are read below.
        DbService database;
        QCoro::Task<> opening = database.init();
        co_await std::move(opening);
        QCoro::Task<> syncing
            = AppServices::current().backgroundSync().runSharedSync(std::chrono::milliseconds(0), u"zelmora_tool"_s);
        co_await std::move(syncing);
    } catch (const std::exception &error) {
        // A failure in any of the three steps is only noted here, so the snapshots are still read
        // and printed.
        outcome.failure = QString::fromUtf8(error.what());
    }
    // What is stored now, whether or not the run completed: a failed run keeps the parts it had saved.
    QCoro::Task<HomeSnapshotData> home = OfflineSnapshotService::instance().readHomeSnapshot();
    outcome.home = co_await std::move(home);
    QCoro::Task<BookshelfSnapshotData> bookshelf = OfflineSnapshotService::instance().readBookshelfSnapshot();
    outcome.bookshelf = co_await std::move(bookshelf);
    // Set before quit() because the caller looks at it to decide whether the loop has to run at
    // all.
    outcome.done = true;
    loop.quit();
}

void printCount(const char *name, qsizetype count)
{
    // qsizetype differs in width between platforms; the cast makes it match %lld.
    std::printf("  %s: %lld\n", name, static_cast<long long>(count));
}

void printStamp(const std::shared_ptr<KvStore> &store, const QString &key)
{
    // A dash stands for two cases: the key holds no value, or the store could not be opened and is
    // null.
    const std::optional<qint64> value = store ? store->getInt(key) : std::nullopt;
    std::printf("%s: %s\n", qPrintable(key), value ? qPrintable(QString::number(*value)) : "-");
}

// Exits with 2 when given arguments, 0 after a completed sync and 1 after a failed one; the stamps
// and counts are printed in both of the latter cases.
int runBackgroundSync(const std::vector<std::string> &args)
{
    if (!args.empty()) {
        std::fputs("usage: zelmora-tool background-sync\n", stderr);
        return 2;
    }
    // Settings go in first: the line printed below, and the services the sync uses, read the
    // current ones.
    ApiSettings::install(ApiSettings::fromEnvironment());
    configureHttpOverrides();
    std::printf("back end: %s\n", qPrintable(ApiSettings::current().primaryBaseUrl));
    SyncOutcome outcome;
    QEventLoop loop;
    // The coroutine starts running at this call and returns here at its first real suspension, or
    // when it has finished.
    QCoro::Task<> running = runOneSync(outcome, loop);
    // If it finished without suspending, its quit() came before exec() and had no effect, so
    // entering the loop now would wait for ever.
    if (!outcome.done)
        loop.exec();
    std::printf("sync: %s\n", outcome.failure.isEmpty() ? "completed" : qPrintable(u"failed: "_s + outcome.failure));
    printStamp(outcome.store, BackgroundSyncService::kLastStartedKey);
    printStamp(outcome.store, BackgroundSyncService::kLastCompletedKey);
    std::printf("home snapshot\n");
    printCount("banners", outcome.home.banners.size());
    printCount("categories", outcome.home.categories.size());
    printCount("books", outcome.home.books.size());
    printCount("articles", outcome.home.articles.size());
    printCount("authorArticles", outcome.home.authorArticles.size());
    printCount("storyArticles", outcome.home.storyArticles.size());
    printCount("currentAffairsArticles", outcome.home.currentAffairsArticles.size());
    printCount("recommendedBookIds", outcome.home.recommendedBookIds.size());
    printCount("recommendedArticleIds", outcome.home.recommendedArticleIds.size());
    std::printf("bookshelf snapshot\n");
    printCount("categories", outcome.bookshelf.categories.size());
    printCount("books", outcome.bookshelf.books.size());
    printCount("recommendedBookIds", outcome.bookshelf.recommendedBookIds.size());
    return outcome.failure.isEmpty() ? 0 : 1;
}

const ToolCommand backgroundSync("background-sync", "background-sync",
    "runs one shared background sync now against the configured back end (ZELMORA_API_* variables) and prints "
    "each stored snapshot part's count",
    {}, runBackgroundSync);

} // namespace
