// The songs tab's offline work over generated catalogues of 5,000 and 50,000 songs. The catalogue load (gunzip and
// parse) is set against zcat piped into Python's json.load of the same file (goal: at most 2x), the facts built
// after it on the same worker are reported beside it; the local song
// list, the facets, the performers and the device's next-song ranking are set against a plain title.contains scan
// of the same songs (goal: under 16 ms at 50,000).
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_song_scorer.h"
#include "app/services/songs/kazakh_songs_local_query.h"
#include "app/utils/files/gzip_writer.h"
#include "bench/bench_times.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Generates songs by fixed arithmetic, so runs compare the same catalogue, and times the catalogue
// operations against two peers. Each benchmark takes its size from state.range(0) and fetches the
// cached catalogue for it before its timed loop; main then prints the times against the peers. The
// syllables below build every generated word, and "дала" has to stay among them: it is the word
// that the search and the title scan look for, and no other syllable contains its first letter.
const QStringList kSyllables {u"ақ"_s, u"бал"_s, u"дала"_s, u"ел"_s, u"жыр"_s, u"көк"_s, u"күй"_s, u"мұң"_s,
    u"нұр"_s, u"сыр"_s, u"тау"_s, u"үміт"_s, u"шөл"_s, u"ән"_s, u"арман"_s, u"сағым"_s};
const QStringList kCodes {u"POP"_s, u"KUI"_s, u"RET"_s, u"TER"_s, u"DAS"_s, u"EPO"_s, u"ARC"_s, u"TOI"_s,
    u"BAL"_s, u"RAP"_s, u"OST"_s};

// Picks syllable (seed / (i + 1) + i * 7) % 16 for each position, so one seed always gives one
// word. Seed 5 with two syllables takes indexes 5 and 2 + 7 = 9, giving "көксыр". The seed must
// not be negative, or the index could be too.
QString wordOf(int seed, int syllables)
{
    QString word;
    for (int i = 0; i < syllables; ++i)
        word += kSyllables[(seed / (i + 1) + i * 7) % kSyllables.size()];
    return word;
}

QByteArray catalogueJson(int count)
{
    ordered_json songs = ordered_json::array();
    // Values are taken from these lists by i modulo their size, so none of them may be empty.
    const QStringList &genres = songQuery::preferredGenres();
    const QStringList &styles = songQuery::preferredStyles();
    const QStringList &moods = songQuery::preferredMoods();
    const QStringList &eras = songQuery::preferredEras();
    for (int i = 0; i < count; ++i) {
        ordered_json song = ordered_json::object();
        song["id"] = u"S-%1"_s.arg(i);
        song["index"] = i + 1;
        song["title"] = wordOf(i * 31 + 5, 2) + u' ' + wordOf(i * 17 + 3, 3);
        // Two-syllable words repeat every 32 seeds, so the 997 seeds give at most 32 distinct
        // performers, however large the catalogue.
        song["performer"] = u"Орындаушы "_s + wordOf(i % 997, 2);
        song["composer"] = wordOf(i % 401, 2);
        song["genre"] = genres[i % genres.size()];
        song["style"] = styles[i % styles.size()];
        // Runs from 1930 to 2025 and is stored as a string, while the duration below is a number
        // between 120 and 359.
        song["year"] = QString::number(1930 + i % 96);
        song["era"] = eras[i % eras.size()];
        song["mood"] = moods[i % moods.size()];
        song["categoryCode"] = kCodes[i % kCodes.size()];
        song["durationSec"] = 120.0 + i % 240;
        // Marks songs 0, 50, 100 and so on: 100 of 5,000.
        song["isRestrictedInChina"] = i % 50 == 0;
        songs.push_back(song);
    }
    const std::string text = ordered_json {{"categories", ordered_json::array()}, {"songs", songs}}.dump();
    return QByteArray::fromStdString(text);
}

// One generated catalogue in each form the benchmarks need: compressed bytes for the parser, the
// same bytes on disk for the shell pipeline, and the parsed songs with their index for the
// queries.
struct Catalogue {
    QByteArray gzip;
    QString path;
    QList<KazakhSongItem> songs;
    songQuery::SongIndex index;
};

// Static, so the files outlive every benchmark; the folder is removed when the program exits.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Builds a size on first request and keeps it, since a benchmark function may be entered several
// times while its iteration count is settled. The returned reference stays valid when another size
// is added, because std::map does not move its elements.
const Catalogue &catalogue(int count)
{
    static std::map<int, Catalogue> made;
    auto found = made.find(count);
    if (found == made.end()) {
        Catalogue built;
        built.gzip = gzipCompress(catalogueJson(count));
        built.path = QDir(folder().path()).filePath(u"songs_%1.json.gz"_s.arg(count));
        QFile file(built.path);
        if (file.open(QIODevice::WriteOnly))
            file.write(built.gzip);
        built.songs = KazakhSongCatalogue::parse(built.gzip)->songs;
        built.index = songQuery::SongIndex::build(built.songs);
        found = made.emplace(count, std::move(built)).first;
    }
    return found->second;
}

void BM_CatalogueLoad(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KazakhSongCatalogue::parse(songs.gzip));
}

// The rest of the load on the catalogue's worker: the facts the local answers read, once per catalogue.
void BM_CatalogueFacts(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(songQuery::SongIndex::build(songs.songs));
}

// The measured work includes starting the shell, zcat and the Python interpreter, and reading the
// file, whereas BM_CatalogueLoad parses bytes already in memory.
void BM_PythonLoadPeer(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    const QString command = u"zcat '%1' | /usr/bin/python3 -c 'import json,sys; json.load(sys.stdin)'"_s.arg(songs.path);
    for (auto _ : state) {
        QProcess process;
        process.start(u"/bin/sh"_s, {u"-c"_s, command});
        // The pipeline's exit code is Python's. A missing file still counts as a failure, because
        // json.load raises an error on empty input.
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError("zcat or python3 failed");
            return;
        }
    }
}

void BM_GetSongsHits(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            songQuery::applyLocalFilterAndPaginate(songs.index, KazakhSongsFilter::defaultFilter(), u"KZ"_s));
}

void BM_GetSongsSearch(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    KazakhSongsFilter filter;
    filter.search = u"дала"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(songQuery::applyLocalFilterAndPaginate(songs.index, filter, std::nullopt));
}

void BM_Facets(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    // One iteration covers both calls, so the reported time is their sum.
    for (auto _ : state) {
        benchmark::DoNotOptimize(songQuery::facets(songs.songs, songQuery::Facet::Genre));
        benchmark::DoNotOptimize(songQuery::yearFacets(songs.songs));
    }
}

void BM_Performers(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(songQuery::topArtists(songs.songs, std::nullopt, std::nullopt));
}

void BM_RecommendSongs(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    // The whole input is assembled before the loop, leaving only the ranking timed.
    songScorer::Input input;
    input.pool = songs.songs;
    for (const songQuery::SongFacts &facts : songs.index.facts)
        input.poolFacts.push_back(facts.scoring);
    // Songs 0 to 14 count as completed and 100 to 114 as skipped, so the two lists share no song.
    // The anchor is song 0, which is also among the completed.
    input.recentCompleted = songs.songs.mid(0, 15);
    input.recentSkipped = songs.songs.mid(100, 15);
    input.anchor = songs.songs.first();
    for (auto _ : state)
        benchmark::DoNotOptimize(songScorer::rank(input, 5));
}

void BM_TitleScanPeer(benchmark::State &state)
{
    const Catalogue &songs = catalogue(int(state.range(0)));
    for (auto _ : state) {
        // The count is handed to DoNotOptimize so that the compiler cannot drop the scan.
        int hits = 0;
        for (const KazakhSongItem &song : songs.songs)
            hits += song.title.contains(u"дала"_s) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}

// The argument becomes part of the reported name, as in BM_PythonLoadPeer/50000. main looks the
// peers up by those names, so renaming a peer or changing its sizes means changing the strings
// there too.
BENCHMARK(BM_CatalogueLoad)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueFacts)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonLoadPeer)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSongsHits)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSongsSearch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Facets)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Performers)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecommendSongs)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleScanPeer)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Receives the results during the run, so both comparisons come after RunSpecifiedBenchmarks.
    RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printAgainst("BM_PythonLoadPeer/50000", "against python at 50,000 (goal: load <= 2x)");
    reporter.printAgainst("BM_TitleScanPeer/50000", "against a title scan at 50,000 (goal: each < 16 ms)");
    benchmark::Shutdown();
    return 0;
}
