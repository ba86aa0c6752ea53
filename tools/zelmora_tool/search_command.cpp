// zelmora-tool search QUERY: the unified search's ranked hits over the shipped home snapshot's catalogue (its books
// and all its articles), section by section, as the search screen lists them.
#include "app/platform/files/asset_bundle.h"
#include "app/platform/system/system_clock.h"
#include "app/services/home/home_search_index.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/storage/memory_store.h"
#include "tool_command.h"

#include <QEventLoop>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the coroutine hands back to runSearch. The catalogue travels with the results because the
// hits name books and articles by their index in its lists, so the two must come from the same
// run.
struct SearchRun {
    HomeSearchCatalog catalog;
    std::optional<HomeSearchResults> results;
    // Kept apart from `results`, which may still be empty after a finished search. Testing
    // `results` instead could send the caller into a loop that nobody ends.
    bool done = false;
};

// Does the whole job in sequence: read the snapshot, fill the catalogue, build the index, search
// it. The asset root and the query are taken by value and so live in the coroutine's frame across
// each wait, while `run` and `loop` belong to the caller and must stay alive until the end.
QCoro::Task<> searchShippedHome(QString assetRoot, QString query, SearchRun &run, QEventLoop &loop)
{
    static SystemClock clock;
    // An empty store: the snapshot read falls back to the bundled seed, never to this machine's stored one.
    OfflineSnapshotService service({.clock = &clock,
        .preferences = std::make_shared<MemoryStore>(),
        .library = nullptr,
        .assets = AssetBundle(assetRoot)});
    QCoro::Task<HomeSnapshotData> reading = service.readHomeSnapshot();
    const HomeSnapshotData home = co_await std::move(reading);
    // The catalogue is filled before the index is built from it, and is not changed afterwards, so
    // an index in a hit still points to the right entry when the lines are printed.
    run.catalog.books = std::make_shared<const QList<BookModel>>(home.books);
    run.catalog.articles = std::make_shared<const QList<ArticleModel>>(home.allArticles());
    QCoro::Task<std::shared_ptr<const HomeSearchIndex>> building = HomeSearchIndex::buildInBackground(run.catalog);
    const std::shared_ptr<const HomeSearchIndex> index = co_await std::move(building);
    QCoro::Task<std::optional<HomeSearchResults>> searching = HomeSearchIndex::search(
        index, query, [] { return true; }, clock);
    run.results = co_await std::move(searching);
    // Set before quit, as the caller skips its loop when it finds this true. That covers a search
    // that finishes without ever being suspended.
    run.done = true;
    loop.quit();
}

void printSection(const char *title, const QStringList &lines)
{
    std::printf("%s (%lld)\n", title, static_cast<long long>(lines.size()));
    for (const QString &line : lines)
        std::printf("  %s\n", qPrintable(line));
}

// The id is looked up in the catalogue through the hit's index, while the title comes from the hit
// itself. Current affairs and articles both go through here, since their indexes count in the same
// article list.
QStringList articleLines(const HomeSearchCatalog &catalog, const QList<HomeSearchArticleHit> &hits)
{
    QStringList lines;
    for (const HomeSearchArticleHit &hit : hits)
        lines += catalog.articles->at(hit.index).id + u"  "_s + hit.title;
    return lines;
}

// Whatever is not an --assets pair becomes part of the query, so a query of several words needs no
// quotes: "one --assets DIR two" searches for "one two". An --assets at the very end has no value
// and is taken as a word too.
int runSearch(const std::vector<std::string> &args)
{
    QString assetRoot = AssetBundle::root().rootDir();
    QStringList words;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--assets" && i + 1 < args.size())
            assetRoot = QString::fromStdString(args[++i]);
        else
            words += QString::fromStdString(args[i]);
    }
    // Trimming turns a query of nothing but spaces into an empty one, which gets the usage text
    // and exit code 2.
    const QString query = words.join(u' ').trimmed();
    if (query.isEmpty()) {
        std::fputs("usage: zelmora-tool search QUERY [--assets DIR]\n", stderr);
        return 2;
    }
    SearchRun run;
    QEventLoop loop;
    QCoro::Task<> searching = searchShippedHome(assetRoot, query, run, loop);
    if (!run.done)
        loop.exec();
    // A search that ended without results is shown as one with no hits, and the command still
    // succeeds.
    const HomeSearchResults results = run.results.value_or(HomeSearchResults {});
    std::printf("\"%s\" over %lld books and %lld articles: %lld hits\n", qPrintable(query),
        static_cast<long long>(run.catalog.books->size()), static_cast<long long>(run.catalog.articles->size()),
        static_cast<long long>(results.total()));
    QStringList books;
    // Book hits are bare indexes into the catalogue's book list, so both the id and the title are
    // looked up there.
    for (const int index : results.books)
        books += run.catalog.books->at(index).id + u"  "_s + run.catalog.books->at(index).title;
    printSection("books", books);
    printSection("current affairs", articleLines(run.catalog, results.currentAffairs));
    printSection("articles", articleLines(run.catalog, results.articles));
    return 0;
}

const ToolCommand search("search", "search QUERY [--assets DIR]",
    "prints the unified search's ranked hits, in Cyrillic or Zaze, over the shipped home snapshot's books and articles",
    {{"--assets DIR", "the asset root holding assets/offline (default: Resources beside bin)"}}, runSearch);

} // namespace
