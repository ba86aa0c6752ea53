/*
 * Builds the songs player screen in a fixed state for each picture. baseState gives a filled, idle
 * player, stateFor overrides what a given picture needs, and screen passes the result to a fresh
 * controller through showForPicture. For a half-done change the caller first builds
 * screen(before(change)); changeHalfway then takes the state back from that controller, edits one
 * field and shows it again with the easings held. The fixture objects behind the services are
 * shared by all screens and outlive them.
 */
#include "gallery_songs.h"

#include "app/config/api_config.h"
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/songs/kazakh_songs_player_screen.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/storage/memory_store.h"
#include "app/widgets/songs/kazakh_songs_track_list.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "gallery_motion.h"
#include "offline_media.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace gallerySongs {
namespace {

struct SongsFixtures {
    SystemClock clock;
    offlineMedia::OfflineClient network;
    MemoryStore preferences;
    ApiConfig api {ApiSettings {}};
    QTemporaryDir folder;
    // The loader returns an empty byte array; the songs in the pictures come from the states built
    // below.
    KazakhSongCatalogue catalogue {[] { return QByteArray(); }};

    // Each call makes a new service, but from the same fixture objects and the same folder.
    std::shared_ptr<KazakhSongsService> service()
    {
        return std::make_shared<KazakhSongsService>(
            KazakhSongsService::Context {network, api, clock, preferences, {}, catalogue, folder.path(), {}, {}});
    }
};

// Made on the first call and never destroyed, so nothing a service was given can go away before
// the screen that uses it.
SongsFixtures &fixtures()
{
    static auto *made = new SongsFixtures; // the folder stays while the gallery draws
    return *made;
}

// Style and category are the same for each fixture song; only the arguments vary. The length is in
// seconds, so 214 is 3:34.
KazakhSongItem song(const QString &id, const QString &title, const QString &performer, const QString &genre,
    const QString &year, double seconds)
{
    KazakhSongItem item;
    item.id = id;
    item.title = title;
    item.performer = performer;
    item.genre = genre;
    item.year = year;
    item.style = u"Эстрада"_s;
    item.categoryCode = u"POP"_s;
    item.durationSec = seconds;
    return item;
}

// The order matters, because stateFor picks songs by position: mid(1, 1) is g2, whose performer
// and year match the Summary filter, and mid(2, 2) is g3 and g4 for Offline. Reordering the list
// changes those pictures.
QList<KazakhSongItem> songs()
{
    return {song(u"g1"_s, u"Дала әуені"_s, u"Ақжайық ансамблі"_s, u"Поп"_s, u"2023"_s, 214),
        song(u"g2"_s, u"Таңғы шық"_s, u"Жас әнші"_s, u"Лирика"_s, u"2021"_s, 187),
        song(u"g3"_s, u"Көктем келді"_s, u"Сазды топ"_s, u"Поп"_s, u"2019"_s, 245),
        song(u"g4"_s, u"Ақ желкен"_s, u"Теңіз тобы"_s, u"Рок"_s, u"2017"_s, 201),
        song(u"g5"_s, u"Сағыныш"_s, u"Әуен үйі"_s, u"Романс"_s, u"1998"_s, 232)};
}

KazakhSongCategory category(const QString &code, const QString &title, qint64 tracks)
{
    KazakhSongCategory out;
    out.categoryCode = code;
    out.genreTitleKk = title;
    out.tracksCount = tracks;
    return out;
}

KazakhSongsPlayerState baseState()
{
    KazakhSongsPlayerState state;
    state.countryCode = u"KZ"_s;
    state.isLoading = false;
    state.songs = songs();
    // Far more than the five songs loaded, so the list counts as one with further pages. States
    // that cut the list down set both totals again.
    state.totalCount = 1240;
    state.totalPages = 21;
    state.categories = {category(u"TERME"_s, u"Терме"_s, 64), category(u"POP"_s, u"Эстрада"_s, 420),
        category(u"FOLK"_s, u"Халық әндері"_s, 310)};
    state.eraFacets = {{u"1990s"_s, u"1990 жылдар"_s, 120}, {u"2000s"_s, u"2000 жылдар"_s, 230}};
    // The first entry is the pill that changeHalfway chooses; the last shows a year without
    // tracks.
    state.yearFacets = {{u"2023"_s, u"2023"_s, 41}, {u"2021"_s, u"2021"_s, 38}, {u"2019"_s, u"2019"_s, 0}};
    state.styleFacets = {{u"estrada"_s, u"Эстрада"_s, 400}, {u"terme"_s, u"Терме"_s, 50}};
    state.moodFacets = {{u"joy"_s, u"Көңілді"_s, 150}, {u"sad"_s, u"Мұңды"_s, 90}};
    state.topArtists = {{u"Ақжайық ансамблі"_s, 24}, {u"Жас әнші"_s, 18}, {u"Сазды топ"_s, 12}};
    // The current song, the queue index and the duration all describe g1, whose length is also 214
    // s. A state that clears the current song sets the duration to zero too.
    state.currentSong = state.songs.first();
    state.queue = state.songs;
    state.queueIndex = 0;
    state.duration = 214s;
    return state;
}

// Wraps songs as saved entries with a fixed time, so that a picture does not change from run to
// run. The path is only text, such as /tmp/g1; no file is written there.
QList<CachedKazakhSongEntry> saved(const QList<KazakhSongItem> &songs)
{
    QList<CachedKazakhSongEntry> out;
    for (const KazakhSongItem &item : songs)
        out.append({item, u"/tmp/"_s + item.id, QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC), 4'000'000, 1});
    return out;
}

// Each case edits its own copy of the base state, so fields it does not name keep the base values.
// The switch has no default: a new State needs a case here or it draws the plain base state.
KazakhSongsPlayerState stateFor(State which)
{
    KazakhSongsPlayerState state = baseState();
    switch (which) {
    case State::Playing: {
        // The lyrics go on a copy, so the entries for g1 in the list and the queue stay without
        // them.
        KazakhSongItem current = state.songs.first();
        current.hasLyrics = true;
        current.lyrics
            = u"Дала, дала, кең дала,\nАй астында ән салам.\nЖел тербетіп шөптерді,\nКөктем келер бар жаққа."_s;
        state.currentSong = current;
        state.isPlaying = true;
        state.isAutoCaching = true;
        state.showLyrics = true;
        state.repeatOne = true;
        // 83 s of 214 s puts the progress at about 39 percent.
        state.position = 83s;
        state.recommendationReasons = {u"Сүйікті жанрыңыз"_s, u"Жаңа шыққан ән"_s, u"Ұқсас орындаушы"_s};
        // Index 2 is g3, so the saving mark falls on another row than the one playing.
        state.savingSongIds = {state.songs[2].id};
        break;
    }
    case State::PerformerTab:
        state.dimensionTab = KazakhSongsDimensionTab::performer;
        break;
    case State::YearTab:
        state.dimensionTab = KazakhSongsDimensionTab::year;
        // This must be the value of an era facet, here the second one, and not its Kazakh label.
        state.filter.era = u"2000s"_s;
        break;
    case State::StyleTab:
        state.dimensionTab = KazakhSongsDimensionTab::style;
        break;
    case State::SavedTab:
        state.dimensionTab = KazakhSongsDimensionTab::offlineSaved;
        state.filter = KazakhSongsFilter::offlineFilter();
        // The list is cut to g1 and g2 before saved() runs, so the saved entries match the rows
        // and the total of 2.
        state.songs = state.songs.mid(0, 2);
        state.cachedEntries = saved(state.songs);
        state.totalCount = 2;
        state.totalPages = 1;
        break;
    case State::Summary:
        state.filter.performer = u"Жас әнші"_s;
        state.filter.mood = u"Көңілді"_s;
        state.filter.year = u"2021"_s;
        state.dimensionTab = KazakhSongsDimensionTab::performer;
        state.songs = state.songs.mid(1, 1);
        state.totalCount = 1;
        state.totalPages = 1;
        break;
    case State::Offline:
        state.hasInternet = false;
        state.dimensionTab = KazakhSongsDimensionTab::offlineSaved;
        state.filter = KazakhSongsFilter::offlineFilter();
        // Cut first: both the saved entries and the current song are taken from the shortened
        // list, which makes g3 the current song.
        state.songs = state.songs.mid(2, 2);
        state.cachedEntries = saved(state.songs);
        state.currentSong = state.songs.first();
        state.isPlayingFromDevice = true;
        state.totalCount = 2;
        state.totalPages = 1;
        break;
    case State::Empty:
        state.filter.search = u"жоқ ән"_s;
        state.songs.clear();
        state.totalCount = 0;
        // An empty result still counts as one page.
        state.totalPages = 1;
        // The base state made g1 current, so clearing the list alone would leave a player bar for
        // a song that is not listed.
        state.currentSong.reset();
        state.duration = 0s;
        state.searchText = u"жоқ ән"_s;
        break;
    case State::OfflineEmpty:
        state.hasInternet = false;
        state.dimensionTab = KazakhSongsDimensionTab::offlineSaved;
        state.filter = KazakhSongsFilter::offlineFilter();
        state.songs.clear();
        state.totalCount = 0;
        state.totalPages = 1;
        state.currentSong.reset();
        state.duration = 0s;
        break;
    case State::LoadMore:
        state.isLoadingMore = true;
        break;
    }
    return state;
}

} // namespace

// The page is made without a parent, so the caller takes it over.
QWidget *screen(State state)
{
    auto controller = std::make_unique<KazakhSongsPlayerController>(
        KazakhSongsPlayerController::Dependencies {fixtures().service(), {}, {}, {}}, std::nullopt, u"KZ"_s);
    // The move on the next line empties the unique_ptr, so the address is taken first; the
    // controller object itself stays where it is.
    KazakhSongsPlayerController *shown = controller.get();
    auto *page = new KazakhSongsPlayerScreen({std::move(controller)});
    shown->showForPicture(stateFor(state));
    // The list is asked for its rows without an upper limit, so that its end, where loading more
    // belongs, is there to be drawn. The state has to be shown first, since the rows come from it.
    if (state == State::LoadMore) {
        if (auto *list = page->findChild<KazakhSongsTrackList *>())
            list->buildRowsUpTo(std::numeric_limits<int>::max());
    }
    return page;
}

// The starting state must differ from the changed one in the field that changes. The pill needs
// the year tab open already, while TabMoves needs another tab; PerformerTab also has isPlaying
// false, which ArtworkGrows turns on.
State before(Change change)
{
    return change == Change::PillChosen ? State::YearTab : State::PerformerTab;
}

// Starts from the state the controller already holds and alters one field, so that only the easing
// of that change runs. A widget of another type is left untouched.
void changeHalfway(QWidget *screen, Change change)
{
    auto *songs = dynamic_cast<KazakhSongsPlayerScreen *>(screen);
    if (!songs)
        return;
    KazakhSongsPlayerState state = songs->controller().state();
    switch (change) {
    case Change::ArtworkGrows:
        state.isPlaying = true;
        break;
    case Change::TabMoves:
        state.dimensionTab = KazakhSongsDimensionTab::year;
        break;
    case Change::PillChosen:
        // Gives 2023 with the fixtures; value(0) would yield a default facet for an empty list
        // instead of failing.
        state.filter.year = state.yearFacets.value(0).value;
        break;
    }
    // The order counts: showing the new state starts the easing, the texts are refreshed after it,
    // and only then can the running easings be held.
    songs->controller().showForPicture(state);
    ScriptTexts::refresh(screen);
    holdEasingsHalfway(screen);
}

} // namespace gallerySongs
