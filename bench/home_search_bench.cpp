// The unified search over a large library: 10,000 books and 5,000 articles whose titles, authors and descriptions
// are cut from kk-bench.txt. Reports the index build and, for a Cyrillic, a Zaze and a missing query, one whole
// search (slices and yields included), each next to its peer: a plain case-insensitive substring scan of the same
// 15,000 titles. A search must end within the 250 ms debounce.
#include "app/platform/system/system_clock.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/home/home_search_index.h"
#include "bench/bench_times.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kBooks = 10000;
constexpr int kArticles = 5000;

QString dataDir()
{
    // An unset variable and one set to an empty string both fall back to the folder compiled in.
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

const QStringList &benchWords()
{
    // Read and split once per process. Punctuation separates words just as spaces do, so a
    // hyphenated pair becomes two words; a file that cannot be opened leaves the list empty, which
    // haveText checks for.
    static const QStringList words = [] {
        QFile file(dataDir() + QStringLiteral("/kk-bench.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll())
            .split(QRegularExpression(QStringLiteral("[\\s\\p{P}]+")), Qt::SkipEmptyParts);
    }();
    return words;
}

// `count` words from position `start`, wrapping round the text.
QString wordsAt(qsizetype start, int count)
{
    // The list must not be empty, because the remainder below divides by its size. The benchmarks
    // call haveText before anything that leads here. With 100 words, start 98 and count 4 pick
    // words 98, 99, 0 and 1.
    const QStringList &words = benchWords();
    QStringList picked;
    for (int i = 0; i < count; ++i)
        picked.append(words.at((start + i) % words.size()));
    return picked.join(u' ');
}

const HomeSearchCatalog &library()
{
    static const HomeSearchCatalog catalog = [] {
        QList<BookModel> books;
        for (int i = 0; i < kBooks; ++i) {
            // Each book advances 37 words and uses offsets 0 to 32: a title of 2 to 5 words, the
            // author at 11 and 12, the description from 13. Its fields thus share no text
            // positions with each other or with the next book, until the text wraps.
            const qsizetype at = qsizetype(i) * 37;
            books.append(BookModel {.id = QStringLiteral("book-%1").arg(i),
                .title = wordsAt(at, 2 + i % 4),
                .updatedAt = 1'600'000'000'000 + i,
                .author = wordsAt(at + 11, 2),
                .description = wordsAt(at + 13, 20)});
        }
        QList<ArticleModel> articles;
        for (int i = 0; i < kArticles; ++i) {
            // A different stride and a shift of 7 keep the articles from simply repeating the
            // books' titles: article 0 starts at word 7, article 1 at word 60.
            const qsizetype at = qsizetype(i) * 53 + 7;
            articles.append(ArticleModel {.id = QStringLiteral("article-%1").arg(i),
                .title = wordsAt(at, 3 + i % 5),
                .summary = wordsAt(at + 9, 25),
                .author = wordsAt(at + 5, 2),
                .categoryName = i % 7 == 0 ? QStringLiteral("Ағымдағы істер") : QStringLiteral("Мақала"),
                .articleType = i % 7 == 0 ? QStringLiteral("current_affairs") : QStringLiteral("article")});
        }
        HomeSearchCatalog built;
        built.books = std::make_shared<const QList<BookModel>>(std::move(books));
        built.articles = std::make_shared<const QList<ArticleModel>>(std::move(articles));
        return built;
    }();
    return catalog;
}

// The first call pays for the build and later calls share the result, so a benchmark that should
// not measure the build must call this before its loop.
const std::shared_ptr<const HomeSearchIndex> &index()
{
    static const auto built = std::make_shared<const HomeSearchIndex>(HomeSearchIndex::build(library()));
    return built;
}

QStringList allTitles()
{
    QStringList titles;
    for (const BookModel &book : *library().books)
        titles.append(book.title);
    for (const ArticleModel &article : *library().articles)
        titles.append(article.title);
    return titles;
}

// The most frequent word of four letters or more: a query with many hits.
QString commonWord()
{
    static const QString word = [] {
        // Counting lower-cased words puts a capitalised form together with the plain one, and the
        // cut at 200,000 words bounds the work on a long text.
        std::map<QString, int> counts;
        for (const QString &w : benchWords().mid(0, 200000))
            if (w.size() >= 4)
                ++counts[w.toLower()];
        auto best = counts.begin();
        // Only a strictly higher count replaces the best, so among equals the first in the map's
        // order wins and the query stays the same from run to run. With no word counted, best is
        // end() and the result is an empty string.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > best->second)
                best = it;
        return best == counts.end() ? QString() : best->first;
    }();
    return word;
}

QString queryOf(int kind)
{
    // Kinds 0 to 2 are the arguments that DenseRange passes, and kindName must keep the same
    // order. Kind 1 is the word of kind 0 converted, so both ask for the same thing in two
    // scripts.
    switch (kind) {
    case 0:
        return commonWord();
    case 1:
        return Kz2ZazeService::kz2zaze(commonWord());
    default:
        return QStringLiteral("жоқсөзқхц");
    }
}

const char *kindName(int kind)
{
    return kind == 0 ? "cyrillic" : kind == 1 ? "zaze" : "missing";
}

bool haveText(benchmark::State &state)
{
    if (!benchWords().isEmpty())
        return true;
    // Static, so the pointer handed to SkipWithError stays valid after the return.
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

void BM_IndexBuild(benchmark::State &state)
{
    if (!haveText(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(HomeSearchIndex::build(library()));
}

// One whole search as the screen runs it: on the event loop, yielding after each 4 ms slice.
void BM_Search(benchmark::State &state)
{
    if (!haveText(state))
        return;
    SystemClock clock;
    const QString query = queryOf(int(state.range(0)));
    const std::shared_ptr<const HomeSearchIndex> &built = index(); // built once, outside the measurement
    qsizetype hits = 0;
    for (auto _ : state) {
        bool done = false;
        QCoro::Task<std::optional<HomeSearchResults>> searching = HomeSearchIndex::search(
            index(), query, [] { return true; }, clock);
        // The task is moved into the coroutine's own parameter, which keeps it alive until it has
        // finished. done and hits are held by reference, which works because the loop below does
        // not leave this iteration before finished is set.
        auto waiting = [](QCoro::Task<std::optional<HomeSearchResults>> task, bool &finished,
                           qsizetype &total) -> QCoro::Task<> {
            const std::optional<HomeSearchResults> results = co_await std::move(task);
            // -1 in the label means the search returned no results object at all, as opposed to 0
            // for a search that found nothing.
            total = results ? results->total() : -1;
            finished = true;
        }(std::move(searching), done, hits);
        // AllEvents returns at once when nothing is pending, so the wait polls instead of sleeping
        // and adds no wake-up delay to the figure.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetLabel(std::string(kindName(int(state.range(0)))) + ", " + std::to_string(hits) + " hits");
}

void BM_SubstringScanPeer(benchmark::State &state)
{
    if (!haveText(state))
        return;
    // The titles are gathered before the loop, so the peer's time is the scan alone.
    const QStringList titles = allTitles();
    const QString query = queryOf(int(state.range(0)));
    for (auto _ : state) {
        int hits = 0;
        for (const QString &title : titles)
            hits += title.contains(query, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel(kindName(int(state.range(0))));
}

BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);
// The range gives the names BM_Search/0 to BM_Search/2, and main builds the same strings to find
// the times; renaming a benchmark here means changing main too.
BENCHMARK(BM_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringScanPeer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchWords().isEmpty())
        std::printf("kk-bench.txt is missing from %s: nothing to measure\n", qPrintable(dataDir()));
    RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &ms = reporter.times;
    // A scan left out by a command-line filter yields 0, which is why each ratio below tests for a
    // positive value before dividing.
    const auto scan = [&ms](int kind) {
        const auto found = ms.find("BM_SubstringScanPeer/" + std::to_string(kind));
        return found == ms.end() ? 0.0 : found->second;
    };
    if (const auto build = ms.find("BM_IndexBuild"); build != ms.end())
        std::printf("\nindex build of %d books and %d articles: %.1f ms (%.0fx the Cyrillic title scan)\n", kBooks,
            kArticles, build->second, scan(0) > 0 ? build->second / scan(0) : 0.0);
    bool withinDebounce = true;
    for (int kind = 0; kind < 3; ++kind) {
        const auto search = ms.find("BM_Search/" + std::to_string(kind));
        if (search == ms.end())
            continue;
        // One search at 250 ms or more turns the verdict for good; a kind that was not run is
        // passed over above and does not affect it.
        withinDebounce = withinDebounce && search->second < 250.0;
        std::printf("%-9s search %7.2f ms, title scan %6.2f ms, ratio %5.1fx\n", kindName(kind), search->second,
            scan(kind), scan(kind) > 0 ? search->second / scan(kind) : 0.0);
    }
    std::printf("target: every search ends within the 250 ms debounce: %s\n", withinDebounce ? "met" : "NOT MET");
    return 0;
}
