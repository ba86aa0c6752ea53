// The book links of an article: the slug index of a generated catalogue of 5,000 books (slug, id, title, author
// and cover path each give keys), then 50 link slugs resolved against it as the reader does (normalised, then
// found): 25 exact keys and 25 near ones that need the fuzzy scan (a suffix, swapped words, a longer key). The
// floor is an exact lookup of the same 50 slugs in a plain hash map of the books; the summary prints the ratio.
#include "app/services/articles/article_book_link_text.h"
#include "app/services/articles/book_slug_index.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kBooks = 5000;
constexpr int kLookups = 50;

// A Latin word of two or three syllables, the same for the same seed.
QString word(quint32 seed)
{
    static const char *const syllables[] = {"al", "tyn", "ki", "tap", "ba", "tyr", "qa", "zaq", "da", "la", "zhol",
        "ai", "ma", "nas", "ter", "men", "qan", "so", "ley", "mu", "sa", "bek", "ul", "an"};
    constexpr quint32 count = sizeof(syllables) / sizeof(syllables[0]);
    QString made;
    const int parts = 2 + int(seed % 2);
    for (int i = 0; i < parts; ++i) {
        seed = seed * 1103515245u + 12345u;
        made += QLatin1StringView(syllables[(seed >> 16) % count]);
    }
    return made;
}

const QList<BookModel> &catalogue()
{
    static const QList<BookModel> books = [] {
        QList<BookModel> made;
        for (int i = 0; i < kBooks; ++i) {
            const auto n = quint32(i);
            BookModel book {.id = QStringLiteral("bk-%1").arg(i), .title = word(n * 3 + 1) + u' ' + word(n * 7 + 2)};
            book.slug = word(n * 3 + 1) + u'-' + word(n * 7 + 2) + u'-' + QString::number(i);
            book.author = word(n * 11 + 5) + u' ' + word(n * 13 + 3);
            book.coverUrl = QStringLiteral("https://zelmora.kz/uploads/covers/%1.jpg").arg(i);
            made.append(book);
        }
        return made;
    }();
    return books;
}

// Half exact slugs, half near ones, spread over the catalogue.
const QStringList &linkSlugs()
{
    static const QStringList slugs = [] {
        QStringList made;
        const QList<BookModel> &books = catalogue();
        for (int i = 0; i < kLookups; ++i) {
            const BookModel &book = books.at((i * 97) % kBooks);
            const QString exact = *book.slug;
            switch (i % 4) {
            case 0:
            case 1:
                made.append(exact);
                break;
            case 2:
                made.append(u"/books/"_qs + exact + u"-2"_qs); // a later edition: the prefix rule
                break;
            default:
                made.append(exact.section(u'-', 1, 1) + u'-' + exact.section(u'-', 0, 0)); // swapped words
            }
        }
        return made;
    }();
    return slugs;
}

const BookSlugIndex &builtIndex()
{
    static const BookSlugIndex index = [] {
        BookSlugIndex made;
        made.index(catalogue());
        return made;
    }();
    return index;
}

void BM_IndexCatalogue(benchmark::State &state)
{
    for (auto _ : state) {
        BookSlugIndex index;
        index.index(catalogue());
        benchmark::DoNotOptimize(index.size());
    }
    state.SetLabel(std::to_string(builtIndex().size()) + " keys");
}

void BM_Resolve50Slugs(benchmark::State &state)
{
    const BookSlugIndex &index = builtIndex();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString &link : linkSlugs()) {
            const std::optional<QString> slug = articleBookLinkText::extractSlugFromBookPath(link);
            found += slug && index.find(*slug) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(found) + " of 50 found");
}

void BM_HashMapPeer(benchmark::State &state)
{
    QHash<QString, BookModel> bySlug;
    for (const BookModel &book : catalogue())
        bySlug.insert(*book.slug, book);
    for (auto _ : state) {
        int found = 0;
        for (const QString &slug : linkSlugs())
            found += bySlug.contains(slug) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_IndexCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve50Slugs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HashMapPeer)->Unit(benchmark::kMicrosecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (!run.error_occurred)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * multiplier(run.time_unit);
    }
    static double multiplier(benchmark::TimeUnit unit)
    {
        return unit == benchmark::kMillisecond ? 1e6 : unit == benchmark::kMicrosecond ? 1e3 : 1.0;
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &ns = reporter.nanoseconds;
    const auto resolve = ns.find("BM_Resolve50Slugs");
    const auto floor = ns.find("BM_HashMapPeer");
    const auto build = ns.find("BM_IndexCatalogue");
    if (build != ns.end())
        std::printf("\nslug index of %d books: %.2f ms\n", kBooks, build->second / 1e6);
    if (resolve != ns.end() && floor != ns.end() && floor->second > 0)
        std::printf("50 slugs (25 exact, 25 near): %.1f us, %.0fx the floor of %.2f us (exact hash-map lookups)\n",
            resolve->second / 1e3, resolve->second / floor->second, floor->second / 1e3);
    return 0;
}
