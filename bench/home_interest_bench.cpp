// The interest log's questions, asked on every home, bookshelf and article-reader build: a full log (300 events of
// one owner over 60 days) against a catalogue of 2,000 books and 500 articles. Each question rebuilds the affinity
// profile, so the profile alone is the floor; recording an event rewrites the whole log, so the floor of a record
// is writing the log's JSON text once.
#include "app/platform/system/system_clock.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/storage/memory_store.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEvents = 300;
constexpr int kBooks = 2000;
constexpr int kArticles = 500;
constexpr int kCategories = 40;

// The index wraps, so every non-negative index lands on one of the 40 ids that categories() lists:
// book 41 gets cat-1. Over 2,000 books that makes 50 to a category.
QString categoryId(int index)
{
    return QStringLiteral("cat-%1").arg(index % kCategories);
}

QList<BookCategory> categories()
{
    QList<BookCategory> list;
    for (int i = 0; i < kCategories; ++i)
        list << BookCategory {.id = categoryId(i), .name = QStringLiteral("Санат %1").arg(i)};
    return list;
}

QList<BookModel> books()
{
    QList<BookModel> list;
    for (int i = 0; i < kBooks; ++i) {
        list << BookModel {.id = QStringLiteral("book-%1").arg(i),
            .title = QStringLiteral("Кітап %1").arg(i),
            .categoryId = categoryId(i),
            .author = QStringLiteral("Автор %1").arg(i % 300)};
    }
    return list;
}

QList<ArticleModel> articles()
{
    QList<ArticleModel> list;
    for (int i = 0; i < kArticles; ++i) {
        list << ArticleModel {.id = QStringLiteral("article-%1").arg(i),
            .title = QStringLiteral("Мақала %1").arg(i),
            .author = QStringLiteral("Автор %1").arg(i % 50),
            .tags = QStringLiteral("тарих, әдебиет; тег%1").arg(i % 30),
            .categoryId = categoryId(i),
            .categoryName = QStringLiteral("Санат %1").arg(i % kCategories)};
    }
    return list;
}

// 300 events spread over the last 60 days: books, articles with names and tags, and book summaries.
QString fullLog(qint64 now)
{
    ordered_json events = ordered_json::array();
    for (int i = 0; i < kEvents; ++i) {
        // Event 0 is stamped with the current time and each later one is a 300th of the retention
        // span older. Event 299 therefore still lies one step inside the span, and no event has
        // expired when the log is built.
        const qint64 t = now - qint64(i) * (HomeInterestService::kRetentionMs / kEvents);
        if (i % 3 == 0) {
            // The factor 7 spreads the book events over the catalogue and the remainder keeps the
            // id inside it: event 297 gives 2079, hence book-79. The 100 book events name 100
            // different books.
            events.push_back({{"k", "book"}, {"id", QStringLiteral("book-%1").arg(i * 7 % kBooks)},
                {"c", categoryId(i)}, {"a", QStringLiteral("Автор %1").arg(i % 300)}, {"t", t}});
        } else if (i % 3 == 1) {
            events.push_back({{"k", "article"}, {"id", QStringLiteral("article-%1").arg(i % kArticles)},
                {"c", categoryId(i)}, {"n", QStringLiteral("Санат %1").arg(i % kCategories)},
                {"ns", {QStringLiteral("Санат %1").arg(i % kCategories), "Тарих"}}, {"g", "тарих, әдебиет"},
                {"w", 1 + i % 3}, {"t", t}});
        } else {
            events.push_back({{"k", "media"}, {"id", QStringLiteral("course_%1").arg(i)}, {"t", t}});
        }
    }
    // The stored text is one object keyed by owner; guest is the key that BM_LogTextFloor later
    // asks eventsOf for.
    return QString::fromStdString(ordered_json {{"guest", events}}.dump());
}

// Member order matters: clock and store must exist before service, which is constructed from both,
// and the constructor body may load only once all members are built.
struct LoadedLog {
    SystemClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    // The callback gives a name only to ids ending in 1, so cat-1, cat-11, cat-21 and cat-31 get
    // one; the other 36 categories and a missing id get nullopt.
    HomeInterestService service {store, clock,
        [](const QList<BookCategory> &, const std::optional<QString> &id,
            const std::optional<QString> &) -> std::optional<QString> {
            return id && id->endsWith(u'1') ? std::optional(QStringLiteral("Тұлғалық даму")) : std::nullopt;
        }};
    QList<BookModel> catalogue = books();
    QList<ArticleModel> articleList = articles();
    QList<BookCategory> categoryList = categories();

    LoadedLog()
    {
        bool done = false;
        // The log is written before ensureLoaded so that the load can find it. The references are
        // parameters rather than captures, and both targets outlive the coroutine because the
        // constructor waits for it.
        auto load = [](LoadedLog &log, bool &finished) -> QCoro::Task<> {
            QCoro::Task<bool> writing
                = log.store->setString(HomeInterestService::kStoreKey, fullLog(log.clock.nowUtcMs()));
            co_await std::move(writing);
            QCoro::Task<> loading = log.service.ensureLoaded();
            co_await std::move(loading);
            finished = true;
        };
        QCoro::Task<> running = load(*this, done);
        // A QCoro task starts running when it is called, so if nothing suspends, done is already
        // true here; otherwise the loop sleeps until the next event.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// Built on first use, which must come after main creates the application, since loading turns the
// event loop. Callers fetch it before their timed loop, so loading is not measured.
LoadedLog &log()
{
    static LoadedLog loaded;
    return loaded;
}

void BM_AffinityProfileFloor(benchmark::State &state)
{
    LoadedLog &loaded = log();
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded.service.affinityProfile(loaded.catalogue, loaded.categoryList));
}
BENCHMARK(BM_AffinityProfileFloor);

void BM_RecommendedBookIds(benchmark::State &state)
{
    LoadedLog &loaded = log();
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded.service.localRecommendedBookIds(loaded.catalogue, loaded.categoryList));
}
BENCHMARK(BM_RecommendedBookIds);

void BM_RecommendedArticleIds(benchmark::State &state)
{
    LoadedLog &loaded = log();
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded.service.localRecommendedArticleIds(loaded.articleList));
}
BENCHMARK(BM_RecommendedArticleIds);

void BM_DominantInterest(benchmark::State &state)
{
    LoadedLog &loaded = log();
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded.service.dominant(loaded.catalogue, loaded.categoryList));
}
BENCHMARK(BM_DominantInterest);

void BM_LogTextFloor(benchmark::State &state)
{
    LoadedLog &loaded = log();
    // Collected once outside the loop, so only turning the events into text is timed.
    const ordered_json whole = {{"guest", loaded.service.eventsOf(QStringLiteral("guest"))}};
    for (auto _ : state)
        benchmark::DoNotOptimize(json::compactText(whole));
}
BENCHMARK(BM_LogTextFloor);

// A record into the full log: prune, append, drop the oldest, write the whole log.
void BM_RecordIntoFullLog(benchmark::State &state)
{
    LoadedLog &loaded = log();
    const BookModel book = loaded.catalogue.front();
    for (auto _ : state) {
        loaded.service.recordBook(book);
        // Inside the timed loop, so that work a record leaves on the event loop counts towards it.
        // Nothing restores the shared log afterwards; a benchmark registered below this one would
        // see the changed events.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RecordIntoFullLog);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
