#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/services/server_access/device_id_service.h"
#include "app/storage/memory_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/network_task.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/stand_in_gate.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace media_stream_access_test {
namespace {

// Keeps the order of the fields, so the comparisons below check the order of the headers as well
// as their presence.
QStringList namesOf(const HttpHeaders &headers)
{
    QStringList names;
    for (const auto &[name, value] : headers.fields())
        names.append(QString::fromLatin1(name));
    return names;
}

TEST(MediaPlaybackHeaders, TheTokenGoesOnlyToTheBackEndOverHttps)
{
    FakeClock clock;
    const ApiConfig api {ApiSettings {}};
    DeviceIdService deviceIds {std::make_shared<MemoryStore>(), clock};
    const QStringList basic {u"Accept"_s, u"User-Agent"_s};
    const QStringList full {u"Accept"_s, u"User-Agent"_s, u"X-Client-Country"_s, u"Authorization"_s,
        u"X-Device-ID"_s, u"X-Install-ID"_s};
    // Plain http gets the basic headers even on the back end's own host, as do outside hosts. Over
    // https the back end gets the country without a sign-in, but the device and install ids come
    // with a token alone. A blank token counts as none, and an unknown country leaves its header
    // out.
    const struct {
        const char *name;
        const char *url;
        std::optional<QString> token;
        std::optional<QString> country;
        QStringList expected;
    } rows[] = {
        {"appHttp", "http://api.zelmora.kz/api/mediafile/1/stream", u"t"_s, u"KZ"_s, basic},
        {"appHttpsBlankToken", "https://api.zelmora.kz/api/mediafile/1/stream", u"  "_s, u"KZ"_s,
            {u"Accept"_s, u"User-Agent"_s, u"X-Client-Country"_s}},
        {"appHttpsNoCountry", "https://api.zelmora.kz/uploads/a.mp3", std::nullopt, std::nullopt, basic},
        {"appHttpsSignedIn", "https://api.zelmora.kz/uploads/a.mp3", u" t1 "_s, u"KZ"_s, full},
        {"youtube", "https://www.youtube.com/watch?v=a", u"t"_s, u"KZ"_s, basic},
        {"outsideCdn", "https://cdn.example.com/a.mp3", u"t"_s, u"KZ"_s, basic},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> country = row.country;
        const HttpHeaders headers = runTask(clock,
            buildMediaPlaybackHeaders(QUrl(QString::fromLatin1(row.url)), row.token, mediaUserAgents::audioPlayer,
                {api, [country] { return country; }, deviceIds}));
        EXPECT_EQ(namesOf(headers), row.expected);
        EXPECT_EQ(headers.value("User-Agent"), "Zelmora/1.0 (Qt Audio Player)");
        EXPECT_EQ(headers.value("Accept"), "*/*");
        if (row.expected == full) {
            // The token was given as " t1 ", so it is trimmed before use.
            EXPECT_EQ(headers.value("Authorization"), "Bearer t1");
            EXPECT_EQ(headers.value("X-Device-ID")->toStdString(), runTask(clock, deviceIds.getDeviceId()).toStdString());
        }
    }
}

class MediaStreamProbeTest : public testing::Test {
protected:
    ~MediaStreamProbeTest() override { gate->open(); }

    // The probe takes ownership of its client, so each probe needs a new one.
    std::unique_ptr<HttpClient> client() const { return std::make_unique<QtHttpClient>(standIn.clientOptions()); }

    // A player failure the probe explains, or leaves as it is.
    QCoro::Task<int> failingLoad(MediaStreamAccessProbe &probe, QString path)
    {
        HttpHeaders headers;
        headers.set("Authorization", "Bearer t");
        // The player's own range, which the probe must replace with its own while it keeps the
        // token.
        headers.set("Range", "bytes=9-");
        // Without a co_ keyword this lambda is an ordinary function that throws at the call,
        // before there is a task to await; load() has to handle that too.
        const int value = co_await probe.load<int>(standIn.url(path), std::move(headers),
            []() -> QCoro::Task<int> { throw std::runtime_error("player failed"); });
        co_return value;
    }

    BackendStandIn standIn;
    std::shared_ptr<StandInGate> gate = std::make_shared<StandInGate>();
    SystemClock systemClock;
};

TEST_F(MediaStreamProbeTest, ExplainsAFailedLoadByTheRangeProbesAnswer)
{
    StandInAnswer partial = StandInAnswer::text(QByteArray(4096, 'a'));
    partial.acceptRanges = true;
    standIn.route("GET", u"/206"_s, partial);
    standIn.route("GET", u"/401"_s, StandInAnswer::text("no", 401));
    standIn.route("GET", u"/403"_s, StandInAnswer::text("no", 403));
    standIn.route("GET", u"/500"_s, StandInAnswer::text("no", 500));
    const auto outcome = [&](const QString &path) -> std::string {
        MediaStreamAccessProbe probe(client(), systemClock);
        try {
            runNetworkTask(failingLoad(probe, path));
        } catch (const MediaStreamUnavailableException &error) {
            return "unavailable: " + error.message().toStdString();
        } catch (const MediaStreamAccessDeniedException &error) {
            return "denied: " + error.message().toStdString();
        } catch (const std::runtime_error &error) {
            return error.what();
        }
        return "loaded";
    };
    // A readable stream and a server error both explain nothing about access, so the player's
    // exception comes through unchanged.
    EXPECT_EQ(outcome(u"/206"_s), "player failed");
    EXPECT_EQ(outcome(u"/500"_s), "player failed");
    EXPECT_EQ(outcome(u"/missing"_s),
        "unavailable: Бұл сабақтың медиа файлы серверде табылмады. Файл қалпына келтірілгеннен кейін қайта көріңіз.");
    EXPECT_EQ(outcome(u"/401"_s), "denied: Медианы ашу үшін жүйеге қайта кіріңіз.");
    EXPECT_EQ(outcome(u"/403"_s), "denied: Бұл медиаға рұқсат жоқ. Курсқа тіркелу күйін тексеріңіз.");

    const std::vector<StandInRequest> probes = standIn.requests("GET", u"/206"_s);
    ASSERT_EQ(probes.size(), 1u);
    // One byte is enough to learn the status without fetching the media.
    EXPECT_EQ(probes[0].headers.value("Range"), "bytes=0-0");
    EXPECT_EQ(probes[0].headers.value("Authorization"), "Bearer t");

    MediaStreamAccessProbe probe(client(), systemClock);
    EXPECT_EQ(runNetworkTask(probe.check(standIn.url(u"/403"_s), {})),
        MediaStreamAccessIssue {MediaAccessKind::forbidden});
    const auto loaded = runNetworkTask(probe.load<int>(standIn.url(u"/403"_s), {}, []() -> QCoro::Task<int> {
        co_return 7;
    }));
    EXPECT_EQ(loaded, 7);
    // One request came from outcome() and one from check().
    EXPECT_EQ(standIn.requests("GET", u"/403"_s).size(), 2u); // a load that succeeds is never probed
}

TEST_F(MediaStreamProbeTest, EightSecondsOfSilenceLeaveThePlayersOwnFailure)
{
    // A 404 would be reported as unavailable if it arrived, so the player's own message below
    // shows that the probe stopped waiting.
    StandInAnswer silent = StandInAnswer::text("late", 404);
    silent.gate = gate;
    standIn.route("GET", u"/silent"_s, silent);
    // The network is real but the probe's time limit runs on this clock, so the test need not wait
    // eight real seconds and can compare the time exactly.
    FakeClock clock;
    MediaStreamAccessProbe probe(client(), clock);
    const qint64 started = clock.steadyMicros();
    try {
        runTask(clock, failingLoad(probe, u"/silent"_s));
        ADD_FAILURE() << "the load should fail";
    } catch (const MediaStreamUnavailableException &) {
        ADD_FAILURE() << "a silent server explained nothing";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "player failed");
    }
    EXPECT_EQ(clock.steadyMicros() - started, 8'000'000);
}

} // namespace
} // namespace media_stream_access_test
