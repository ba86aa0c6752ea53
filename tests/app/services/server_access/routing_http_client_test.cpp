/*
 * Checks the client chain that RoutingHttpClient::create builds: it adds the client headers to
 * back-end requests, moves old addresses to the primary base, and sends reads to a selected
 * regional server with others to fall back on. Callers name the primary or legacy address, and the
 * recorded requests show where the call really went. The selection lives in ApiConfig, so one
 * request can change where the next one goes, and tests set it before a call and compare it
 * afterwards. Further tests cover the time limit for a response head, cancellation and restricted
 * answers.
 */
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The production primary base with the built-in regional bases and the legacy domain "strova.kz".
const QString kPrimary = u"https://api.zelmora.kz"_s;
// The same host as kRegionalHttp with another scheme. The tests call the plain one its twin, and
// it may be used for some reads only.
const QString kRegionalHttps = u"https://203.0.113.10"_s;
const QString kRegionalHttp = u"http://203.0.113.10"_s;

// Keeps scheme and host in the order of sending and drops port, path and query, so the result can
// be compared with a list of base addresses.
QStringList originsOf(const std::vector<HttpRequest> &requests)
{
    QStringList origins;
    for (const HttpRequest &request : requests)
        origins.append(request.url.scheme() + u"://"_s + request.url.host());
    return origins;
}

class RoutingHttpClientTest : public testing::Test {
protected:
    void SetUp() override { makeClient(); }

    // Gives the test a new transport with no scripted answers and no recorded requests. The api,
    // region, identifiers and stores stay as they are, so a selection made earlier survives this
    // call.
    void makeClient()
    {
        auto transport = std::make_unique<FakeHttpClient>();
        // Borrowed from the client that is about to own the transport; it must be taken before the
        // move and is replaced whenever a new client is made here.
        fake = transport.get();
        client
            = RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens});
    }

    HttpResponse get(const QString &url, HttpHeaders headers = {})
    {
        return runTask(clock, client->get(QUrl(url), std::move(headers)));
    }

    FakeClock clock;
    ApiConfig api {ApiSettings {}};
    NetworkRegionState region {clock};
    // Has a store of its own, so its identifiers do not mix with the session data in preferences.
    DeviceIdService deviceIds {std::make_shared<MemoryStore>(), clock};
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    FakeHttpClient *fake = nullptr;
    // Declared last and so destroyed first, while the objects it was created over still exist.
    std::unique_ptr<RoutingHttpClient> client;
};

// The country goes to the back end for guests too, while the device and install headers are added
// only when the request is signed in. A header the caller has set wins over the client's value,
// whatever the case of its name.
TEST_F(RoutingHttpClientTest, AddsClientHeadersOnlyToTheBackEndKeepingThoseAlreadySet)
{
    const HttpHeaders signedIn {{"Authorization", "Bearer t"}};
    const struct {
        const char *name;
        QString url;
        HttpHeaders headers;
        std::chrono::hours countryAge;
        std::optional<QByteArray> country;
        std::optional<QByteArray> deviceId; // "generated" for one the service made
    } rows[] = {
        {"signedIn", kPrimary + u"/api/User/profile"_s, signedIn, 1h, "KZ", "generated"},
        {"guest", kPrimary + u"/api/books"_s, {}, 1h, "KZ", std::nullopt},
        {"callerCountryKept", kPrimary + u"/api/books"_s, {{"x-client-country", "CN"}}, 1h, "CN", std::nullopt},
        {"callerDeviceKept", kPrimary + u"/api/User/profile"_s,
            {{"Authorization", "Bearer t"}, {"X-Device-ID", "mine"}}, 1h, "KZ", "mine"},
        {"countryOf25HoursAgo", kPrimary + u"/api/books"_s, {}, 25h, std::nullopt, std::nullopt},
        {"outsideHost", u"https://cdn.example.com/covers/a.jpg"_s, signedIn, 1h, std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        makeClient();
        region.countryCode = u"KZ"_s;
        // Dates the country by the row's age. At 1 hour it is sent; at 25 hours it is too old and
        // the header is left out.
        region.detectedAtUtcMs = clock.nowUtcMs() - std::chrono::milliseconds(row.countryAge).count();

        get(row.url, row.headers);

        const HttpRequest &sent = fake->requests().back();
        EXPECT_EQ(sent.url, QUrl(row.url));
        EXPECT_EQ(sent.headers.value("X-Client-Country"), row.country);
        const std::optional<QByteArray> deviceId = sent.headers.value("X-Device-ID");
        // A generated identifier ends in characters that cannot be predicted, so only its prefix
        // is checked.
        if (row.deviceId == "generated") {
            EXPECT_TRUE(deviceId && deviceId->startsWith("dev_linux_")) << deviceId.value_or("none").constData();
        } else {
            EXPECT_EQ(deviceId, row.deviceId);
        }
        // Expected exactly in the rows with a device header, including the one where the caller
        // supplied the device and the client adds just the install header.
        EXPECT_EQ(sent.headers.contains("X-Install-ID"), row.deviceId.has_value());
        // The client neither adds nor removes the caller's Authorization here, not even for the
        // outside host.
        EXPECT_EQ(sent.headers.contains("Authorization"), row.headers.contains("Authorization"));
    }
}

TEST_F(RoutingHttpClientTest, ALegacyUrlMovesToThePrimaryBaseAndOnlyReadsAreRouted)
{
    // A regional server is selected for both requests, yet the POST must ignore it and go to the
    // primary base. Only the GET follows the selection.
    api.selectReadBaseUrl(kRegionalHttps);
    fake->answer("GET", kRegionalHttps + u"/api/books"_s, FakeHttpAnswer::status(200));

    runTask(clock, client->post(QUrl(u"https://www.strova.kz/api/books?draft=1"_s), "{\"title\":\"Абай\"}"));
    get(u"https://strova.kz/api/books"_s);

    ASSERT_EQ(fake->requests().size(), 2u);
    EXPECT_EQ(fake->requests()[0].method, "POST");
    EXPECT_EQ(fake->requests()[0].url, QUrl(kPrimary + u"/api/books?draft=1"_s));
    EXPECT_EQ(fake->requests()[0].body, "{\"title\":\"Абай\"}");
    EXPECT_EQ(fake->requests()[1].url, QUrl(kRegionalHttps + u"/api/books"_s));
}

// Each row has the regional HTTPS server give one answer and lists which servers are tried after
// it. The plain HTTP twin is used only for a guest's upload; signed-in reads, updates and models
// skip it and go to the primary base.
TEST_F(RoutingHttpClientTest, RoutedReadsTryTheRegionalServersTheRulesAllow)
{
    const HttpHeaders signedIn {{"Authorization", "Bearer t"}};
    // Has device headers but no Authorization, so the row counts as a guest and can show that
    // those headers are dropped on plain HTTP.
    const HttpHeaders guestWithDevice {{"X-Device-ID", "dev"}, {"X-Install-ID", "inst"}};
    const FakeHttpAnswer notFound = FakeHttpAnswer::status(404);
    const FakeHttpAnswer ok = FakeHttpAnswer::status(200, "ok");
    const struct {
        const char *name;
        QString path;
        HttpHeaders headers;
        FakeHttpAnswer regional;
        // The servers expected, in the order they are tried. A 503, 500, 404 or network failure
        // leads to the next one, while a 401 ends the search at once.
        QStringList origins;
        int status;
        // The read base after the call. A server that answers after a fallback becomes the
        // selection; the profile read goes straight to the primary and leaves the selection alone.
        QString selection;
    } rows[] = {
        {"signedInCatalogueNeverOverPlainHttp", u"/api/books"_s, signedIn, FakeHttpAnswer::status(503),
            {kRegionalHttps, kPrimary}, 200, kPrimary},
        {"guestUploadUsesThePlainTwin", u"/uploads/covers/a.jpg"_s, guestWithDevice, notFound,
            {kRegionalHttps, kRegionalHttp}, 200, kRegionalHttp},
        {"signedInUploadNeverOverPlainHttp", u"/uploads/covers/a.jpg"_s, signedIn, notFound, {kRegionalHttps, kPrimary},
            200, kPrimary},
        {"updateNeverOverPlainHttp", u"/api/downloads/updates/zelmora.tar.gz"_s, {},
            FakeHttpAnswer::error(HttpError::Kind::Network), {kRegionalHttps, kPrimary}, 200, kPrimary},
        {"modelNeverOverPlainHttp", u"/api/downloads/models/download/tts"_s, {}, FakeHttpAnswer::status(500),
            {kRegionalHttps, kPrimary}, 200, kPrimary},
        {"signedInProfileStaysOnThePrimary", u"/api/User/profile"_s, signedIn, ok, {kPrimary}, 200, kRegionalHttps},
        {"unauthorizedIsFinal", u"/api/books"_s, signedIn, FakeHttpAnswer::status(401), {kRegionalHttps}, 401,
            kRegionalHttps},
        {"regionalAnswerKeepsTheSelection", u"/api/books/abc-1"_s, signedIn, ok, {kRegionalHttps}, 200, kRegionalHttps},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        makeClient();
        // Repeated for every row because api outlives makeClient, and a fallback in the row before
        // may have changed the selection.
        api.selectReadBaseUrl(kRegionalHttps);
        fake->answer("GET", kRegionalHttps + row.path, row.regional);
        // The twin and the primary answer 200 in every row, so a server that should have been
        // skipped would succeed and show up in the origins.
        fake->answer("GET", kRegionalHttp + row.path, ok);
        fake->answer("GET", kPrimary + row.path, ok);

        const HttpResponse response = get(kPrimary + row.path, row.headers);

        EXPECT_EQ(originsOf(fake->requests()), row.origins);
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(api.readBaseUrl(), row.selection);
        for (const HttpRequest &sent : fake->requests()) {
            // Plain HTTP can be read along the way, so neither the session nor the device may
            // appear in such a request.
            if (sent.url.scheme() == u"http") {
                EXPECT_FALSE(sent.headers.contains("x-device-id"));
                EXPECT_FALSE(sent.headers.contains("x-install-id"));
                EXPECT_FALSE(sent.headers.contains("authorization"));
            }
        }
    }
}

TEST_F(RoutingHttpClientTest, AFallbackThatAnswersBecomesTheSelection)
{
    // Names three addresses for the region: a domain, an HTTPS base and a plain HTTP base. The
    // domain is selected and answers 404, so the HTTPS base is next, and its 200 makes it the new
    // selection.
    api.applyRemoteRoutingSettings(
        nlohmann::ordered_json::parse(R"({"success":true,"chinaDomain":"cn.zelmora.kz",)"
                                      R"("chinaHttpsBaseUrl":"https://203.0.113.20",)"
                                      R"("chinaHttpFallbackBaseUrl":"http://203.0.113.20"})"));
    api.selectReadBaseUrl(u"https://cn.zelmora.kz"_s);
    fake->answer("GET", u"https://cn.zelmora.kz/api/books"_s, FakeHttpAnswer::status(404));
    fake->answer("GET", u"https://203.0.113.20/api/books"_s, FakeHttpAnswer::status(200, "[]"));

    EXPECT_EQ(get(kPrimary + u"/api/books"_s).body, "[]");
    EXPECT_EQ(api.readBaseUrl(), u"https://203.0.113.20"_s);

    get(kPrimary + u"/api/books"_s);
    EXPECT_EQ(fake->requests().back().url, QUrl(u"https://203.0.113.20/api/books"_s)) << "later reads go there first";
}

// The request has no Authorization, so the plain twin is allowed and all three servers are tried.
// A timeout and a 503 both count as failures of the server.
TEST_F(RoutingHttpClientTest, WhenEveryAttemptFailsThePrimaryAnswersAndTheSelectionIsCleared)
{
    api.selectReadBaseUrl(kRegionalHttps);
    fake->answer("GET", kRegionalHttps + u"/api/articles"_s, FakeHttpAnswer::error(HttpError::Kind::ConnectTimeout));
    fake->answer("GET", kRegionalHttp + u"/api/articles"_s, FakeHttpAnswer::status(503));
    fake->answer("GET", kPrimary + u"/api/articles"_s, FakeHttpAnswer::status(200, "[]"));

    EXPECT_EQ(get(kPrimary + u"/api/articles"_s).status, 200);
    EXPECT_EQ(originsOf(fake->requests()), (QStringList {kRegionalHttps, kRegionalHttp, kPrimary}));
    // The primary base as the read base means that no regional server is selected any more.
    EXPECT_EQ(api.readBaseUrl(), kPrimary);

    get(kPrimary + u"/api/articles"_s);
    EXPECT_EQ(originsOf(fake->requests()).last(), kPrimary);
    // Three requests for the first read and one for the second. Had the selection stayed, the
    // second would have tried the regional servers again.
    EXPECT_EQ(fake->requests().size(), 4u) << "the next read goes straight to the primary base";
}

// Each attempt is built as a request of its own, so the caller's choice to get redirects back has
// to be carried into all of them, even though the legacy address is rewritten first.
TEST_F(RoutingHttpClientTest, EveryServerTriedKeepsTheCallersRedirectSwitch)
{
    api.selectReadBaseUrl(kRegionalHttps);
    fake->answer("GET", kRegionalHttps + u"/uploads/a.jpg"_s, FakeHttpAnswer::status(503));
    fake->answer("GET", kRegionalHttp + u"/uploads/a.jpg"_s, FakeHttpAnswer::status(503));
    fake->answer("GET", kPrimary + u"/uploads/a.jpg"_s, FakeHttpAnswer::status(302));
    HttpRequest request("GET", QUrl(u"https://strova.kz/uploads/a.jpg"_s));
    request.redirects = HttpRequest::Redirects::Return;

    // The 302 is handed to the caller as the final answer, and no redirect is followed.
    EXPECT_EQ(runTask(clock, client->send(request)).status, 302);

    EXPECT_EQ(originsOf(fake->requests()), (QStringList {kRegionalHttps, kRegionalHttp, kPrimary}));
    for (const HttpRequest &sent : fake->requests())
        EXPECT_EQ(sent.redirects, HttpRequest::Redirects::Return) << sent.url.toString().toStdString();
}

// Other failures of a regional server lead to the next one. An answer with a restriction code is
// the back end's decision about the account, so it is returned as it is, with its mark, and the
// primary base is not asked.
TEST_F(RoutingHttpClientTest, ARestrictedAnswerIsNeverTriedOnAnotherServer)
{
    api.selectReadBaseUrl(kRegionalHttps);
    fake->answer("GET", kRegionalHttps + u"/api/books"_s,
        FakeHttpAnswer::json(R"({"success":false,"code":"IP_ACCOUNT_LIMIT"})", 429));

    const HttpResponse response = get(kPrimary + u"/api/books"_s, {{"Authorization", "Bearer t"}});

    EXPECT_EQ(response.status, 429);
    EXPECT_EQ(response.headers.value(AccountSecurityClient::kRestrictionHeader), "IP_ACCOUNT_LIMIT");
    EXPECT_EQ(originsOf(fake->requests()), QStringList {kRegionalHttps});
}

TEST_F(RoutingHttpClientTest, ASilentServerGetsSixSecondsForTheResponseHead)
{
    api.selectReadBaseUrl(kRegionalHttps);
    FakeHttpAnswer silent = FakeHttpAnswer::status(200, "late");
    // Never released, so only the time limit can move the read on to the next server.
    silent.held = true;
    fake->answer("GET", kRegionalHttps + u"/uploads/a.jpg"_s, silent);
    FakeHttpAnswer twin = FakeHttpAnswer::status(200);
    twin.pieces = {"jp", "eg"};
    fake->answer("GET", kRegionalHttp + u"/uploads/a.jpg"_s, twin);
    const qint64 start = clock.nowUtcMs();

    const std::unique_ptr<HttpStream> stream
        = runTask(clock, client->open(HttpRequest("GET", QUrl(kPrimary + u"/uploads/a.jpg"_s))));

    // The whole wait belongs to the silent server; the twin answers at once and adds nothing on
    // the fake clock.
    EXPECT_EQ(clock.nowUtcMs() - start, 6000);
    EXPECT_EQ(stream->url(), QUrl(kRegionalHttp + u"/uploads/a.jpg"_s));
    // The body comes in two pieces, "jp" and "eg", and reaches the caller whole through the routed
    // stream.
    EXPECT_EQ(runTask(clock, stream->readAll()), "jpeg");
}

// A server whose head comes at once and whose body takes ten seconds, as a large file on a slow line does.
class SlowBodyTransport final : public HttpClient {
public:
    explicit SlowBodyTransport(Clock &clock)
        : m_clock(clock)
    {
    }

    // Gives nothing back until the body is complete, after ten seconds, so a limit on the response
    // head would strike here although the server is working. In open the head comes at once and
    // the wait moves into read.
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        urls.append(request.url);
        // The request's token goes along with the delay, so cancelling the request can end the
        // wait early.
        QCoro::Task<> waiting = m_clock.delay(kBodyTime, request.cancellation);
        co_await std::move(waiting);
        co_return HttpResponse {200, {}, "slow body", request.url};
    }

    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        urls.append(request.url);
        co_return std::make_unique<Stream>(m_clock, request);
    }

    QList<QUrl> urls;

private:
    // Longer than the six seconds allowed for a head, so a limit applied to the whole exchange
    // would be noticed.
    static constexpr std::chrono::seconds kBodyTime {10};

    class Stream final : public HttpStream {
    public:
        // Keeps a reference to the clock, which must outlive the stream, and its own copy of the
        // token, because the request may be gone by the time the body is read.
        Stream(Clock &clock, const HttpRequest &request)
            : HttpStream(200, {}, request.url)
            , m_clock(clock)
            , m_cancellation(request.cancellation)
        {
        }

        QCoro::Task<QByteArray> read() override
        {
            // An empty array marks the end of the body. Without this check a reader would wait ten
            // seconds for the same text again and again and never reach the end.
            if (m_done)
                co_return QByteArray();
            QCoro::Task<> waiting = m_clock.delay(kBodyTime, m_cancellation);
            co_await std::move(waiting);
            m_done = true;
            co_return "slow body";
        }

    private:
        Clock &m_clock;
        CancellationToken m_cancellation;
        bool m_done = false;
    };

    Clock &m_clock;
};

TEST_F(RoutingHttpClientTest, ARoutedReadGetsSixSecondsForItsHeadAndAsLongAsItNeedsForItsBody)
{
    api.selectReadBaseUrl(kRegionalHttps);
    auto transport = std::make_unique<SlowBodyTransport>(clock);
    const SlowBodyTransport *slow = transport.get();
    // Replaces the client made in SetUp and with it the transport that fake points to, so this
    // test must look at slow and leave fake alone.
    client = RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens});

    const HttpResponse response = get(kPrimary + u"/uploads/book.epub"_s);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "slow body");
    EXPECT_EQ(response.url.toString(), kRegionalHttps + u"/uploads/book.epub"_s);
    // One address means that the slow body was not mistaken for a failed server and no other
    // server was tried.
    ASSERT_EQ(slow->urls.size(), 1);
    EXPECT_EQ(slow->urls.front().toString(), kRegionalHttps + u"/uploads/book.epub"_s);
    EXPECT_EQ(api.readBaseUrl(), kRegionalHttps);
}

// The end of a cancelled request looks much like a failed attempt. Taking it for one would send
// the read to further servers and change the selection, though the caller no longer wants an
// answer.
TEST_F(RoutingHttpClientTest, ACallerCancellationIsNotTakenForAFailedServer)
{
    api.selectReadBaseUrl(kRegionalHttps);
    FakeHttpAnswer held = FakeHttpAnswer::status(200);
    held.held = true;
    fake->answer("GET", kRegionalHttps + u"/api/books"_s, held);
    HttpRequest request("GET", QUrl(kPrimary + u"/api/books"_s));
    CancellationToken cancellation;
    // The request gets a copy of the token, and cancelling the local one below still reaches the
    // request.
    request.cancellation = cancellation;

    auto sending = client->send(request);
    // Lets the request get as far as the regional server, so the cancellation hits an attempt
    // under way and not one still to be made.
    runPendingEvents();
    cancellation.cancel();

    EXPECT_THROW(runTask(clock, std::move(sending)), OperationCancelled);
    EXPECT_EQ(originsOf(fake->requests()), QStringList {kRegionalHttps});
    EXPECT_EQ(api.readBaseUrl(), kRegionalHttps);
}

} // namespace

namespace {

// The whole chain over the platform client, against the HTTPS stand-in of a staging back end.
TEST(RoutingHttpClientStandIn, SendsTheClientHeadersOverTheWireAndMarksARevokedSession)
{
    BackendStandIn standIn;
    standIn.route("GET", u"/api/User/profile"_s, StandInAnswer::json(R"({"id":"u1"})"));
    standIn.route("POST", u"/api/Auth/refresh-token"_s,
        StandInAnswer::json(R"({"success":false,"code":"SESSION_REVOKED"})", 401));
    FakeClock clock;
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    ApiConfig api {settings};
    NetworkRegionState region {clock};
    region.countryCode = u"KZ"_s;
    region.detectedAtUtcMs = clock.nowUtcMs();
    DeviceIdService deviceIds {std::make_shared<MemoryStore>(), clock};
    auto preferences = std::make_shared<MemoryStore>();
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
    // Borrowed before the transport moves into the chain, to ask how many requests are still
    // running.
    const QtHttpClient *platform = transport.get();
    const auto client
        = RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens});
    RunTaskOptions options;
    // The requests run on a real connection outside the fake clock, so runTask is told here while
    // any of them is unfinished.
    options.outsideWorkPending = [platform] { return platform->activeRequestCount() > 0; };
    const HttpHeaders signedIn {{"Authorization", "Bearer t"}, {"Accept", "application/json"}};

    const HttpResponse profile = runTask(clock, client->get(standIn.url(u"/api/User/profile"_s), signedIn), options);
    const HttpResponse refresh
        = runTask(clock, client->post(standIn.url(u"/api/Auth/refresh-token"_s), "{}", signedIn), options);

    EXPECT_EQ(profile.status, 200);
    const HttpHeaders received = standIn.requests("GET", u"/api/User/profile"_s).front().headers;
    EXPECT_EQ(received.value("X-Client-Country"), "KZ");
    EXPECT_EQ(received.value("X-Device-ID"), runTask(clock, deviceIds.getDeviceId()).toUtf8());
    EXPECT_EQ(received.value("X-Install-ID"), runTask(clock, deviceIds.getInstallId()).toUtf8());
    EXPECT_EQ(received.value("Authorization"), "Bearer t");
    EXPECT_EQ(refresh.status, 401);
    EXPECT_EQ(refresh.headers.value(AccountSecurityClient::kRestrictionHeader), "SESSION_REVOKED");
    // The 401 on the refresh path also revoked the session, which shows that the chain was given
    // these stores to clear.
    EXPECT_EQ(preferences->getBool(AccountSecurityClient::kSessionRevokedKey), true);
}

} // namespace
