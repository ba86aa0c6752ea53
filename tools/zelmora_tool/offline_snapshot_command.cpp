// zelmora-tool offline-snapshot [--preview]: what the offline home and bookshelf snapshot reads answer on this
// machine (the stored snapshots, else the bundled seeds).
#include "app/platform/files/asset_bundle.h"
#include "app/platform/system/system_clock.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/storage/kv_store_factory.h"
#include "tool_command.h"

#include <QEventLoop>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Carries the results out of the coroutine: readSnapshots fills it, and runOfflineSnapshot prints
// it once `done` is set.
struct SnapshotReads {
    HomeSnapshotData home;
    BookshelfSnapshotData bookshelf;
    bool done = false;
};

// `reads` and `loop` are references held across suspensions, so the caller must keep both alive
// until the coroutine ends. The asset root is taken by value and lives in the coroutine's own
// frame.
QCoro::Task<> readSnapshots(QString assetRoot, bool preview, SnapshotReads &reads, QEventLoop &loop)
{
    // Static, so that the pointer given to the service stays valid however long the coroutine is
    // suspended.
    static SystemClock clock;
    QCoro::Task<std::shared_ptr<KvStore>> choosing = createStore();
    std::shared_ptr<KvStore> store = co_await std::move(choosing);
    OfflineSnapshotService service(
        {.clock = &clock, .preferences = store, .library = nullptr, .assets = AssetBundle(assetRoot)});
    // Only the home part has a preview form; the bookshelf is read in full in both modes. The
    // reads run one after the other, the second starting when the first has answered.
    QCoro::Task<HomeSnapshotData> home = preview ? service.readHomePreview() : service.readHomeSnapshot();
    reads.home = co_await std::move(home);
    QCoro::Task<BookshelfSnapshotData> bookshelf = service.readBookshelfSnapshot();
    reads.bookshelf = co_await std::move(bookshelf);
    // Set after both results are stored and before the loop is told to quit. When nothing had to
    // wait, quit() meets a loop that is not running and does nothing, and this flag is then the
    // only sign of the end.
    reads.done = true;
    loop.quit();
}

void printLine(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
}

void printBooks(const QList<BookModel> &books)
{
    printLine(u"books: %1"_s.arg(books.size()));
    // All three values go in with one arg() call, so a title that happens to contain "%3" is
    // printed as it is and not filled in.
    for (const BookModel &book : books)
        printLine(u"  %1  %2  %3"_s.arg(book.id, book.title, book.thumbnailUrl.value_or(u"-"_s)));
}

void printCategories(const QList<BookCategory> &categories)
{
    QStringList names;
    for (const BookCategory &category : categories)
        names += category.id + u" ("_s + category.name + u')';
    // The count is filled in first and the names last, so a percent sign in a category name is not
    // taken for a placeholder.
    printLine(
        u"categories: %1%2"_s.arg(categories.size()).arg(names.isEmpty() ? QString() : u"  "_s + names.join(u", "_s)));
}

void printArticles(const char *name, const QList<ArticleModel> &articles)
{
    printLine(u"%1: %2"_s.arg(QString::fromLatin1(name)).arg(articles.size()));
    for (const ArticleModel &article : articles) {
        printLine(u"  %1  %2  family %3, body %4"_s.arg(
            article.id, article.title, article.articleFamily(), article.hasContent() ? u"yes"_s : u"no"_s));
    }
}

int runOfflineSnapshot(const std::vector<std::string> &args)
{
    bool preview = false;
    QString assetRoot = AssetBundle::root().rootDir();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--preview")
            preview = true;
        else if (args[i] == "--assets" && i + 1 < args.size())
            assetRoot = QString::fromStdString(args[++i]);
        else {
            std::fputs("usage: zelmora-tool offline-snapshot [--preview] [--assets DIR]\n", stderr);
            return 2;
        }
    }
    SnapshotReads reads;
    QEventLoop loop;
    QCoro::Task<> reading = readSnapshots(assetRoot, preview, reads, loop);
    // The coroutine may have finished inside the call above. Entering the loop then would wait for
    // a quit that has already passed.
    if (!reads.done)
        loop.exec(); // the store and long texts are read on workers
    const HomeSnapshotData &home = reads.home;
    printLine(preview ? u"home preview"_s : u"home snapshot"_s);
    printLine(u"generatedAt: "_s + (home.generatedAt ? home.generatedAt->toString(Qt::ISODateWithMs) : u"-"_s));
    printLine(u"banners: %1"_s.arg(home.banners.size()));
    printCategories(home.categories);
    printBooks(home.books);
    printArticles("articles", home.articles);
    printArticles("authorArticles", home.authorArticles);
    printArticles("storyArticles", home.storyArticles);
    printArticles("currentAffairsArticles", home.currentAffairsArticles);
    printLine(u"continueReading: %1"_s.arg(home.continueReading.size()));
    printLine(u"recommendedBookIds: "_s + home.recommendedBookIds.join(u", "_s));
    printLine(u"recommendedArticleIds: "_s + home.recommendedArticleIds.join(u", "_s));
    printLine(u"\nbookshelf snapshot"_s);
    printCategories(reads.bookshelf.categories);
    printBooks(reads.bookshelf.books);
    printLine(u"recommendedBookIds: "_s + reads.bookshelf.recommendedBookIds.join(u", "_s));
    // Empty snapshots also end with 0, so a script has to look at the printed counts to tell them
    // apart.
    return 0;
}

const ToolCommand offlineSnapshot("offline-snapshot", "offline-snapshot [--preview] [--assets DIR]",
    "prints what the offline home (or home preview) and bookshelf snapshot reads answer",
    {{"--preview", "read the light home preview instead of the full home snapshot"},
        {"--assets DIR", "the asset root holding assets/offline (default: Resources beside bin)"}},
    runOfflineSnapshot);

} // namespace
