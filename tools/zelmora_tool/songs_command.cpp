// zelmora-tool songs and songs-next: the songs tab's offline answers over the shipped catalogue, and the device's
// next-song pick for a listening history, without any network.
#include "app/config/api_config.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/system/system_clock.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_local_query.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/storage/memory_store.h"
#include "app/utils/json/json.h"
#include "offline_media.h"
#include "tool_command.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace songs_command {
namespace {

void printLine(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
}

// Stands in for missing text, so a song without a performer or year keeps the same columns.
QString orDash(const QString &text)
{
    return text.isEmpty() ? u"-"_s : text;
}

// The six strings go into one arg call, which replaces all markers in a single pass. With chained
// calls, a title holding something like "%2" would be taken for a marker by the next call.
void printSong(const KazakhSongItem &song)
{
    printLine(u"  %1  %2 — %3  [%4, %5, %6]"_s.arg(song.id, song.title, orDash(song.performer), song.categoryCode,
        orDash(song.year), song.formattedDuration()));
}

// Prints the options in the order they come in, each with its count; an empty list leaves just the
// heading.
void printFacets(const QString &name, const QList<KazakhSongsFacetOption> &options)
{
    printLine(u"\n%1:"_s.arg(name));
    for (const KazakhSongsFacetOption &option : options)
        printLine(u"  %1 (%2)"_s.arg(option.label).arg(option.count));
}

// Runs the task on a local event loop and gives its value.
template<typename T>
T await(QCoro::Task<T> task)
{
    // Empty means that the task is still running. It also lets T be a type without a default
    // constructor, as the value is built in place when it arrives.
    std::optional<T> value;
    QEventLoop loop;
    // The lambda captures by reference, and a coroutine lambda reads its captures from the closure
    // object, not from its own frame. The closure therefore has to stay a named local that lives
    // until the loop has ended; calling a temporary lambda here would leave the coroutine with
    // dangling captures.
    auto driver = [&]() -> QCoro::Task<> {
        value.emplace(co_await std::move(task));
        loop.quit();
    };
    QCoro::Task<> running = driver();
    // The driver runs as soon as it is called and may have finished by now. Its quit would then
    // have had no effect, and exec would never return.
    if (!value)
        loop.exec();
    return std::move(*value);
}

// The same scheme as await, for tasks that give no value: a flag takes the place of the optional.
// The closure must again outlive the loop, and the flag is set before quit.
void awaitDone(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto driver = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = driver();
    if (!done)
        loop.exec();
}

// Answers from the catalogue file alone: parse it, drop the songs hidden in the given country,
// then filter and cut out a page. Returns 2 for a wrong command line and 1 when the catalogue
// cannot be loaded or parsed.
int runSongs(const std::vector<std::string> &args)
{
    KazakhSongsFilter filter = KazakhSongsFilter::defaultFilter();
    std::optional<QString> country;
    bool withFacets = false;
    bool categoryGiven = false;
    QString assetRoot = AssetBundle::root().rootDir();
    for (size_t i = 0; i < args.size(); ++i) {
        bool ok = true;
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--category" && hasValue) {
            // Choosing a category also changes the order to the catalogue's index, ascending, in
            // place of the default filter's order.
            filter.category = QString::fromStdString(args[++i]);
            categoryGiven = true;
            filter.sortBy = u"index"_s;
            filter.sortOrder = u"asc"_s;
        } else if (args[i] == "--search" && hasValue) {
            filter.search = QString::fromStdString(args[++i]);
        } else if (args[i] == "--page" && hasValue) {
            filter.page = QString::fromStdString(args[++i]).toInt(&ok);
        } else if (args[i] == "--country" && hasValue) {
            country = QString::fromStdString(args[++i]);
        } else if (args[i] == "--assets" && hasValue) {
            assetRoot = QString::fromStdString(args[++i]);
        } else if (args[i] == "--facets") {
            withFacets = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fputs("usage: zelmora-tool songs [--category C] [--search S] [--page N] [--country CC] [--facets] "
                       "[--assets DIR]\n",
                stderr);
            return 2;
        }
    }
    // Runs after all the options are read, so their order on the command line does not matter.
    // "--search S" alone drops the default category and searches everything, while "--category KUI
    // --search S" stays within KUI.
    if (filter.search && !categoryGiven) {
        // A search looks through the whole catalogue, not only the hits.
        filter.category.reset();
        filter.sortBy = u"index"_s;
        filter.sortOrder = u"asc"_s;
    }
    std::optional<KazakhSongCatalogue::Contents> contents;
    // Loading and parsing can fail in two ways, each with its own message: an exception carries
    // its reason along, while an empty result is reported below as not being a JSON object.
    try {
        contents = KazakhSongCatalogue::parse(AssetBundle(assetRoot).load(KazakhSongCatalogue::kAssetKey));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Ән каталогы оқылмады: %s\n", error.what());
        return 1;
    }
    if (!contents) {
        std::fputs("Ән каталогы оқылмады: JSON нысаны емес\n", stderr);
        return 1;
    }
    // The songs left after the country rule are the base for the page, the categories, the facets
    // and the performers alike, so a hidden song is missing from all of them and from their
    // counts.
    const QList<KazakhSongItem> visible = songQuery::visibleSongs(contents->songs, country);
    const PagedKazakhSongsResult page = songQuery::applyLocalFilterAndPaginate(visible, filter);
    printLine(u"%1 songs, page %2 of %3"_s.arg(page.totalCount).arg(page.page).arg(page.totalPages));
    for (const KazakhSongItem &song : page.items)
        printSong(song);
    if (!withFacets)
        return 0;
    // A catalogue without categories of its own gets the built-in ones. Either way the counts are
    // worked out again from the visible songs, so the numbers stored in the file are not what is
    // printed.
    const QList<KazakhSongCategory> categories = songQuery::recountCategories(
        contents->categories.isEmpty() ? KazakhSongCategory::defaults() : contents->categories, visible);
    printLine(u"\ncategories:"_s);
    for (const KazakhSongCategory &category : categories)
        printLine(u"  %1 %2 (%3)"_s.arg(category.categoryCode, category.genreTitleKk).arg(category.tracksCount));
    // The facets are taken from all visible songs, not from the filtered page. Adding --category
    // or --search therefore changes the songs listed above but not these counts.
    printFacets(u"genres"_s, songQuery::facets(visible, songQuery::Facet::Genre));
    printFacets(u"styles"_s, songQuery::facets(visible, songQuery::Facet::Style));
    printFacets(u"moods"_s, songQuery::facets(visible, songQuery::Facet::Mood));
    printFacets(u"eras"_s, songQuery::facets(visible, songQuery::Facet::Era));
    printFacets(u"years"_s, songQuery::yearFacets(visible));
    printLine(u"\nperformers:"_s);
    for (const KazakhArtistSummary &artist : songQuery::topArtists(visible, std::nullopt, std::nullopt))
        printLine(u"  %1 (%2)"_s.arg(artist.name).arg(artist.songCount));
    return 0;
}

// Reads a list of strings with tolerance: a missing key or a value that is not an array gives an
// empty list, and items that are not strings are left out. ["a", 5, "b"] becomes a, b, with the
// order kept, which matters for a history listed newest first.
QStringList textsOf(const ordered_json &root, const char *key)
{
    QStringList texts;
    const auto found = root.find(key);
    if (found != root.end() && found->is_array())
        for (const ordered_json &item : *found)
            if (item.is_string())
                texts.append(QString::fromStdString(item.get<std::string>()));
    return texts;
}

// Sets up a songs service of its own, puts the given history into its preferences, and asks it for
// a recommendation. The steps must keep this order: the stored history and the loaded catalogue
// have to be in place before the service is asked.
int runSongsNext(const std::vector<std::string> &args)
{
    QString historyPath;
    QString assetRoot = AssetBundle::root().rootDir();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--history" && i + 1 < args.size()) {
            historyPath = QString::fromStdString(args[++i]);
        } else if (args[i] == "--assets" && i + 1 < args.size()) {
            assetRoot = QString::fromStdString(args[++i]);
        } else {
            std::fputs("usage: zelmora-tool songs-next [--history FILE] [--assets DIR]\n", stderr);
            return 2;
        }
    }
    // Without --history this stays an empty object, so the lookups below find nothing and the pick
    // is made for a listener with no past.
    ordered_json history = ordered_json::object();
    if (!historyPath.isEmpty()) {
        QFile file(historyPath);
        // A file that cannot be opened is treated like one that does not parse: both give an empty
        // optional and end in the same message.
        const std::optional<ordered_json> parsed
            = file.open(QIODevice::ReadOnly) ? json::parse(file.readAll().toStdString()) : std::nullopt;
        if (!parsed || !parsed->is_object()) {
            std::fputs("Тыңдау тарихы оқылмады: JSON нысаны керек\n", stderr);
            return 1;
        }
        history = *parsed;
    }

    static SystemClock clock;
    offlineMedia::OfflineClient offline;
    // The preferences live in memory and the songs folder is temporary, so the run neither reads
    // nor changes the settings and songs kept on this machine. QTemporaryDir removes its folder
    // when it goes out of scope.
    MemoryStore preferences;
    const ApiConfig api {ApiSettings {}};
    KazakhSongCatalogue catalogue(KazakhSongCatalogue::assetSource(AssetBundle(assetRoot)));
    QTemporaryDir songsFolder;
    // Declared after the local objects it is given, so it is destroyed before them.
    KazakhSongsService service({offline, api, clock, preferences, {}, catalogue, songsFolder.path(), {}, {}});
    // The history as the service stores it, so that the device's own reading of it is used.
    await(preferences.setStringList(KazakhSongsService::kCompletedKey, textsOf(history, "completed")));
    await(preferences.setStringList(KazakhSongsService::kSkippedKey, textsOf(history, "skipped")));
    // Stored as compact JSON text under one key, unlike the two lists above. A "played" that is
    // not an object is passed over and nothing is stored for it.
    if (const auto played = history.find("played"); played != history.end() && played->is_object())
        await(preferences.setString(KazakhSongsService::kPlayedKey, json::compactText(*played)));
    // Must finish before the loop below, which goes through catalogue.songs() to find the current
    // song.
    awaitDone(catalogue.ensureLoaded());
    std::optional<KazakhSongItem> current;
    const QString currentId = json::string(history, "current");
    // The id is trimmed and put in upper case before it is compared with the song's key, so " ab12
    // " finds the key AB12. An empty id matches no song. An unknown one leaves `current` empty,
    // and the recommendation is then asked for without a current song.
    for (const KazakhSongItem &song : catalogue.songs())
        if (!currentId.isEmpty() && song.key() == currentId.trimmed().toUpper())
            current = song;
    // Tells a missing key from an empty one: with no "category" the service gets no value, while
    // "category": "" passes on an empty string. The country below is handled the same way.
    const std::optional<QString> category = history.contains("category")
        ? std::optional<QString>(json::string(history, "category"))
        : std::nullopt;
    const std::optional<QString> country
        = history.contains("country") ? std::optional<QString>(json::string(history, "country")) : std::nullopt;
    const KazakhSongRecommendationResult result
        = await(service.recommendSongs(std::nullopt, country, current, false, category));
    // Finding no song is a valid answer and not a failure, so the exit code is 0.
    if (!result.nextSong) {
        printLine(u"no song: every song is within the %1-hour cooldown"_s.arg(result.cooldownHours));
        return 0;
    }
    // The queue is printed in the order the service returned it. The score is rounded to three
    // decimals, so 0.12345 shows as 0.123, and two songs that look equal here may still differ.
    for (const RecommendedKazakhSongItem &item : result.queue) {
        printLine(u"%1  %2 — %3  score %4"_s.arg(item.song.id, item.song.title, orDash(item.song.performer))
                      .arg(item.score, 0, 'f', 3));
        for (const QString &reason : item.matchReasons)
            printLine(u"    "_s + reason);
    }
    return 0;
}

// Shares its helpers with songs-next but not its way of working: this command queries the parsed
// catalogue directly, without a service or preferences.
const ToolCommand songs("songs", "songs [--category C] [--search S] [--page N] [--country CC] [--facets]",
    "prints the songs tab's offline answer over the shipped catalogue: a page of songs, and with --facets the "
    "categories, facets and performers",
    {{"--category C", "a category code such as KUI, or HIT (default: HIT, newest first)"},
        {"--search S", "text to find in titles, names, genres and styles"}, {"--page N", "the page, from 1"},
        {"--country CC", "the listener's country; CN hides the songs restricted there"},
        {"--facets", "also print categories with counts, the facet lists and the performers"},
        {"--assets DIR", "the asset root holding assets/sounds (default: Resources beside bin)"}},
    runSongs);

// Every part of the history file may be left out, as the reading code has an answer for each
// missing key; only the outer JSON object is required.
const ToolCommand songsNext("songs-next", "songs-next [--history FILE]",
    "prints the device's next-song pick and queue with their reasons, for a listening history",
    {{"--history FILE",
         "JSON: {\"completed\": [ids, newest first], \"skipped\": [ids], \"played\": {id: epoch ms}, \"current\": id, "
         "\"category\": code, \"country\": CC}"},
        {"--assets DIR", "the asset root holding assets/sounds (default: Resources beside bin)"}},
    runSongsNext);

} // namespace
} // namespace songs_command
