/*
 * Builds the songs tab over fakes and checks that what happens in its player comes out as
 * recommendation events. Two fake HTTP clients are kept apart: the owner's user and recommendation
 * services use one, the songs service the other. The tab hands event hooks to the songs service it
 * has made, the test plays, skips and completes tracks through the controller, and the requests on
 * the owner's wire are then read back as short lines of text.
 */
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/screens/songs/kazakh_songs_player_screen.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/songs_pages.h"
#include "tests/app/services/songs/songs_fixture.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace songs_tab_test {
namespace {

// The media tab as the shell makes it, over a scripted wire: its songs service and player are the test's, the
// general recommendations the owner's.
class SongsTabTest : public testing::Test, public SessionStandIn {
protected:
    SongsTabTest()
    {
        const RoutingHttpClient::Context routing {api, region, deviceIds, clock};
        // Made before the recommendation service, which takes a plain pointer to it; the fixture
        // and the owner both hold it by shared pointer.
        users = std::shared_ptr<UserService>(userServiceOver(wire));
        owner.provide(users);
        owner.provide(std::make_shared<RecommendationService>(
            RecommendationService::Context {routing, preferences, &tokens, users.get(), &interests, {}},
            chainOver(std::make_unique<SharedHttpClient>(wire))));
        wire.answer("POST", u"/api/recommendations/events"_s, FakeHttpAnswer::json("{}"));
        signIn(24h);
    }

    SongsTabParts parts()
    {
        // The lambda below runs when the tab asks for its songs service, so the fixture must
        // outlive the parts made here.
        SongsTabTest *self = this;
        SongsTabParts made;
        made.makeSongs = [self](KazakhSongsService::EventHooks events) {
            KazakhSongsService::Context context {self->songWire, self->api, self->clock, self->songPreferences,
                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, self->catalogue,
                self->folder.filePath(u"kazakh_songs"_s),
                [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, std::move(events)};
            return std::make_shared<KazakhSongsService>(std::move(context));
        };
        made.makePlayer = FakeAudioPlayer::factory(playerLog, &clock);
        return made;
    }

    // Turns each post to the events path into a line of event type, content type and content id,
    // for example "open song " followed by the song's id. Other requests are passed over. A field
    // absent from the body becomes an empty string, but a body that is not JSON throws.
    QStringList postedEvents() const
    {
        QStringList kinds;
        for (const HttpRequest &request : wire.requests()) {
            // Only the end of the path is compared, so whatever base the address has in front does
            // not matter.
            if (request.method != "POST" || !request.url.path().endsWith(u"/api/recommendations/events"_s))
                continue;
            const ordered_json body = ordered_json::parse(request.body.toStdString());
            kinds << QString::fromStdString(
                body.value("eventType", "") + " " + body.value("contentType", "") + " " + body.value("contentId", ""));
        }
        return kinds;
    }

    AppServices owner;
    FakeHttpClient wire;
    // Kept apart from wire, so the songs service's own traffic cannot turn up in postedEvents.
    FakeHttpClient songWire;
    MemoryStore songPreferences;
    HomeInterestService interests {preferences, clock};
    std::shared_ptr<UserService> users;
    QTemporaryDir folder;
    // Two songs, so that a skip has another track to go to.
    QByteArray asset = songs_fixture::catalogueAsset(
        ordered_json::array({songs_fixture::songJson(u"POP-0001"_s, u"POP"_s, u"2020"_s),
            songs_fixture::songJson(u"POP-0002"_s, u"POP"_s, u"2021"_s)}));
    // The catalogue gets a loader and not the bytes: asset is read through this whenever the
    // loader runs.
    KazakhSongCatalogue catalogue {[this] { return asset; }};
    std::shared_ptr<FakeAudioPlayer::Log> playerLog = std::make_shared<FakeAudioPlayer::Log>();
};

TEST_F(SongsTabTest, SongOpensSkipsAndCompletionsReachTheGeneralRecommendations)
{
    QWidget host;
    HomePage::SongsTabInputs inputs;
    inputs.clock = &clock;
    inputs.parent = &host;
    auto *screen = dynamic_cast<KazakhSongsPlayerScreen *>(songsPages::makeSongsTabOver(inputs, parts()));
    ASSERT_NE(screen, nullptr);
    KazakhSongsPlayerController &controller = screen->controller();
    runTask(clock, controller.initializeScreen());
    ASSERT_FALSE(controller.state().songs.isEmpty());
    // A copy, so the id stays the same for the checks while the controller's state moves on;
    // first() needs the list to be non-empty, hence the assertion before it.
    const KazakhSongItem song = controller.state().songs.first();

    runTask(clock, controller.playSong(song));
    runTask(clock, controller.playNextTrack()); // at 0 s: a skip
    // The track that completes comes after the skip and need not be the first song, so its check
    // below matches the start of the line and no id.
    runTask(clock, controller.onTrackPlaybackCompleted());
    // Gives posts still pending a turn before the wire is read.
    runTask(clock, clock.delay(0ms));
    const QStringList posted = postedEvents();
    EXPECT_TRUE(posted.contains(u"open song "_s + song.id)) << posted.join(u" | "_s).toStdString();
    EXPECT_TRUE(posted.contains(u"skip song "_s + song.id)) << posted.join(u" | "_s).toStdString();
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const QString &kind) {
        return kind.startsWith(u"complete song "_s);
    })) << posted.join(u" | "_s).toStdString();
    // Disposed while the host, the services and the clock still live.
    controller.dispose();
}

} // namespace
} // namespace songs_tab_test
