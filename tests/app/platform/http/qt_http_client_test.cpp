#include "app/platform/http/multipart_body.h"
#include "app/platform/http/qt_http_client.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/network_task.h"
#include "tests/support/run_task.h"
#include "tests/support/silent_listener.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Short limits: a test that trips one waits a fraction of a second, not thirty.
constexpr std::chrono::milliseconds kShortTimeout = 250ms;

// Gives the kind of failure, or nullopt when the task succeeds. Only HttpError is caught, so a
// cancellation passes through and fails the test instead of looking like a success.
template<typename T>
std::optional<HttpError::Kind> failureOf(QCoro::Task<T> task)
{
    try {
        runNetworkTask(std::move(task));
    } catch (const HttpError &error) {
        return error.kind();
    }
    return std::nullopt;
}

// True only for OperationCancelled. An HttpError passes through, so a timeout or a broken
// connection cannot be mistaken for a cancellation.
template<typename T>
bool cancelled(QCoro::Task<T> task)
{
    try {
        runNetworkTask(std::move(task));
    } catch (const OperationCancelled &) {
        return true;
    }
    return false;
}

// Gives each test a fresh server and a client that reaches it under the production host name.
class QtHttpClientTest : public testing::Test {
protected:
    // Ten-second limits keep the timeouts out of the way of tests that are not about them; tests
    // that want a timeout shorten just the one they mean to trip.
    HttpClientOptions options(std::optional<std::chrono::milliseconds> idle = 10s) const
    {
        HttpClientOptions base;
        base.connectTimeout = 10s;
        base.idleTimeout = idle;
        return standIn.clientOptions(base);
    }

    // The server must be declared before the client: the client's initializer calls options(),
    // which asks the server for its settings. It also makes the client go first at destruction.
    BackendStandIn standIn;
    QtHttpClient client {options()};
};

TEST_F(QtHttpClientTest, SendsEachMethodOverTlsToTheProductionHostName)
{
    const struct {
        const char *method;
        QByteArray body;
        int status;
        QByteArray expectedBody;
    } rows[] = {
        {"GET", {}, 200, "got"},
        {"HEAD", {}, 200, {}},
        {"POST", R"({"title":"Абай жолы"})", 201, "got"},
        {"PUT", "replacement", 200, "got"},
        {"DELETE", {}, 204, {}},
        {"PATCH", "change", 500, "got"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.method);
        // Empties the log so that each row can expect exactly one request.
        standIn.clearRequests();
        // Status 204 carries no body by definition, so its row is scripted without one.
        StandInAnswer answer = StandInAnswer::text(row.status == 204 ? QByteArray() : QByteArray("got"), row.status);
        answer.headers.add("X-Answer", "yes");
        // HEAD is served from the GET route. The route has the body "got", yet the HEAD row
        // expects an empty body together with the headers.
        standIn.route(row.method == QByteArray("HEAD") ? "GET" : row.method, u"/api/books"_qs, answer);

        // %D0%B0 is the UTF-8 form of the Cyrillic letter а, which the decoded query value below
        // must give back.
        HttpRequest request(row.method, standIn.url(u"/api/books?page=2&q=%D0%B0"_qs), row.body);
        request.headers.set("Accept", "application/json");
        request.headers.set("x-client-country", "KZ");
        const HttpResponse response = runNetworkTask(client.send(request));

        EXPECT_EQ(response.status, row.status);
        // Of the statuses in the rows only 500 is not a success, and it still arrives as a
        // response with its body.
        EXPECT_EQ(response.isSuccess(), row.status < 300);
        EXPECT_EQ(response.body, row.expectedBody);
        EXPECT_EQ(response.headers.value("x-answer"), "yes");
        EXPECT_EQ(response.headers.value("X-ANSWER"), "yes");
        const std::vector<StandInRequest> log = standIn.requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, row.method);
        EXPECT_EQ(log[0].path, u"/api/books"_qs);
        EXPECT_EQ(log[0].queryValue(u"page"_qs), u"2"_qs);
        EXPECT_EQ(log[0].queryValue(u"q"_qs), u"а"_qs);
        EXPECT_EQ(log[0].body, row.body);
        // The connection goes to the local server, but the Host header must keep the name from the
        // address.
        EXPECT_EQ(log[0].headers.value("host"), "api.zelmora.test");
        EXPECT_EQ(log[0].headers.value("X-Client-Country"), "KZ");
    }
}

// Fixed fault: Qt reports 400 and 418 as an invalid protocol operation, and such answers were thrown as
// transport failures, so no caller ever saw a 400 or the restriction code in its body.
TEST_F(QtHttpClientTest, EveryErrorStatusIsAnAnswerWithItsBody)
{
    for (const int status : {400, 401, 403, 405, 409, 410, 418, 422, 429, 501, 503, 507}) {
        SCOPED_TRACE(status);
        // Registering the same method and path again replaces the previous answer, so each round
        // sees its own status.
        standIn.route("DELETE", u"/api/account"_qs, StandInAnswer::json(R"({"message":"no"})", status));
        const HttpResponse response = runNetworkTask(client.deleteResource(standIn.url(u"/api/account"_qs)));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, R"({"message":"no"})");
        // A streamed read sees the same answer.
        standIn.route("GET", u"/api/books"_qs, StandInAnswer::json(R"({"message":"no"})", status));
        // open() has to hand out a stream for an error status as well, so that the caller can read
        // the message in its body.
        const std::unique_ptr<HttpStream> stream
            = runNetworkTask(client.open(HttpRequest("GET", standIn.url(u"/api/books"_qs))));
        EXPECT_EQ(stream->status(), status);
        EXPECT_EQ(runNetworkTask(stream->readAll()), R"({"message":"no"})");
    }
}

TEST_F(QtHttpClientTest, AnswersASequenceInTurnThenRepeatsTheLast)
{
    standIn.routeSequence("GET", u"/health"_qs, {StandInAnswer::text("busy", 503), StandInAnswer::text("ok")});
    EXPECT_EQ(runNetworkTask(client.get(standIn.url(u"/health"_qs))).status, 503);
    EXPECT_EQ(runNetworkTask(client.get(standIn.url(u"/health"_qs))).status, 200);
    EXPECT_EQ(runNetworkTask(client.get(standIn.url(u"/health"_qs))).status, 200);
    EXPECT_EQ(runNetworkTask(client.get(standIn.url(u"/unrouted"_qs))).status, 404);
}

TEST_F(QtHttpClientTest, ReadsAStreamedBodyPieceByPieceAsItArrives)
{
    StandInAnswer answer;
    answer.pieces = {"alpha-", "beta-", "gamma"};
    // The gate is shared by pointer, so opening it through this variable also releases the answer
    // the server is sending.
    answer.gate = std::make_shared<StandInGate>();
    answer.holdAtPiece = 1; // the rest waits until the first piece has been read
    standIn.route("GET", u"/downloads/book.zip"_qs, answer);

    const std::unique_ptr<HttpStream> stream
        = runNetworkTask(client.open(HttpRequest("GET", standIn.url(u"/downloads/book.zip"_qs))));
    ASSERT_EQ(stream->status(), 200);
    // The server still holds the other pieces here, so this read can finish only if the client
    // passes on data as it arrives. Waiting for the whole body would block.
    EXPECT_EQ(runNetworkTask(readPiece(*stream)), "alpha-");
    answer.gate->open();
    // readAll() gives what is left, not the whole body: "alpha-" has already been taken.
    EXPECT_EQ(runNetworkTask(stream->readAll()), "beta-gamma");
    // An empty piece marks the end of the body; reading past the end is not an error.
    EXPECT_EQ(runNetworkTask(readPiece(*stream)), QByteArray());
}

TEST_F(QtHttpClientTest, SendsMultipartParts)
{
    standIn.route("POST", u"/api/Books/b1/content"_qs, StandInAnswer::json(R"({"ok":true})"));
    MultipartBody multipart;
    multipart.addField(u"title"_qs, "Қазақ тілі");
    multipart.addFile(u"file"_qs, u"book.json"_qs, R"({"segments":[]})", "application/json");
    HttpRequest request("POST", standIn.url(u"/api/Books/b1/content"_qs));
    request.setMultipart(multipart);

    EXPECT_EQ(runNetworkTask(client.send(request)).status, 200);
    const std::vector<StandInRequest> log = standIn.requests();
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].parts.size(), 2);
    // Finds a part by name, so the checks don't depend on the order of the parts. An unknown name
    // gives an empty part, which fails the comparisons instead of reading out of bounds.
    const auto part = [&](const QString &name) {
        for (const StandInRequest::Part &candidate : log[0].parts) {
            if (candidate.name == name)
                return candidate;
        }
        return StandInRequest::Part {};
    };
    EXPECT_EQ(part(u"title"_qs).content, "Қазақ тілі");
    EXPECT_EQ(part(u"file"_qs).fileName, u"book.json"_qs);
    EXPECT_EQ(part(u"file"_qs).contentType, "application/json");
    EXPECT_EQ(part(u"file"_qs).content, R"({"segments":[]})");
}

// Both ends of a range count: 2 to 5 of "0123456789" is the four bytes "2345". Without a last
// position the range runs to the end, so 7 gives "789" and is reported as 7-9 of 10.
TEST_F(QtHttpClientTest, RangeRequestIsAnswered206WithTheSlice)
{
    StandInAnswer answer = StandInAnswer::text("0123456789");
    answer.acceptRanges = true;
    standIn.route("GET", u"/uploads/audio.mp3"_qs, answer);
    const struct {
        const char *name;
        qint64 first;
        std::optional<qint64> last;
        QByteArray body;
        QByteArray contentRange;
    } rows[] = {{"middle", 2, 5, "2345", "bytes 2-5/10"}, {"toTheEnd", 7, std::nullopt, "789", "bytes 7-9/10"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HttpRequest request("GET", standIn.url(u"/uploads/audio.mp3"_qs));
        request.setRange(row.first, row.last);
        const std::unique_ptr<HttpStream> stream = runNetworkTask(client.open(request));
        EXPECT_EQ(stream->status(), 206);
        EXPECT_EQ(stream->headers().value("content-range"), row.contentRange);
        EXPECT_EQ(runNetworkTask(stream->readAll()), row.body);
    }
}

TEST_F(QtHttpClientTest, CancelDuringASlowBodyEndsTheRead)
{
    StandInAnswer answer;
    answer.pieces = {"first", "never sent"};
    answer.gate = std::make_shared<StandInGate>();
    answer.holdAtPiece = 1;
    standIn.route("GET", u"/downloads/slow"_qs, answer);
    HttpRequest request("GET", standIn.url(u"/downloads/slow"_qs));
    // A copy of the token shares its state with the request, so cancelling the copy cancels both
    // the open stream and any later send of the same request.
    CancellationToken cancel = request.cancellation;

    const std::unique_ptr<HttpStream> stream = runNetworkTask(client.open(request));
    EXPECT_EQ(runNetworkTask(readPiece(*stream)), "first");
    // The server is held before the second piece, so the next read has nothing to return and can
    // end only through the cancellation.
    cancel.cancel();
    EXPECT_TRUE(cancelled(readPiece(*stream)));
    EXPECT_TRUE(cancelled(client.send(request))); // a cancelled token starts nothing
    // The log still holds only the first request, so the second send never reached the server.
    EXPECT_EQ(standIn.requests().size(), 1u);
}

TEST_F(QtHttpClientTest, CancelWhileTheServerHoldsTheAnswer)
{
    StandInAnswer answer = StandInAnswer::text("late");
    answer.gate = std::make_shared<StandInGate>();
    standIn.route("POST", u"/api/slow"_qs, answer);
    HttpRequest request("POST", standIn.url(u"/api/slow"_qs), "{}");
    CancellationToken cancel = request.cancellation;
    QObject context;
    // Cancels when the server reaches the gate. By then the request has arrived and its answer is
    // held, so the cancellation surely hits a call in flight and not one that is still to be sent.
    answer.gate->whenReached(&context, [&] { cancel.cancel(); });

    EXPECT_TRUE(cancelled(client.send(request)));
    // A cancelled call must also leave the client's count of running requests.
    EXPECT_EQ(client.activeRequestCount(), 0);
}

// A client closed with calls out (its page left while they run) cancels them: one whose answer came in just before,
// and one the server still holds.
TEST_F(QtHttpClientTest, ClosingTheClientCancelsItsCalls)
{
    StandInAnswer held = StandInAnswer::text("late");
    held.gate = std::make_shared<StandInGate>();
    standIn.route("GET", u"/api/held"_qs, held);
    standIn.route("GET", u"/api/quick"_qs, StandInAnswer::text("quick"));
    // A client of its own, since the test destroys it while calls are out.
    auto closing = std::make_unique<QtHttpClient>(options());
    // The call starts now, without being awaited, and stays out for the whole test because its
    // gate is never opened.
    QCoro::Task<HttpResponse> waiting = closing->get(standIn.url(u"/api/held"_qs));
    // A turn of the loop at a time until a quick answer is in while its caller has not resumed yet (it resumes on a
    // later turn; an answer whose caller ran in the same turn is asked for again).
    std::optional<QCoro::Task<HttpResponse>> answered;
    // Whether the caller resumes in the same turn as its answer depends on timing, so the attempt
    // is repeated up to fifty times until one call is caught in between.
    for (int tries = 0; tries < 50 && !answered; ++tries) {
        QCoro::Task<HttpResponse> call = closing->get(standIn.url(u"/api/quick"_qs));
        // The held call counts as one, so a count above one means the quick call is still running.
        while (closing->activeRequestCount() > 1)
            QCoreApplication::processEvents();
        // A ready task has already resumed and is of no use here; its result is checked and a new
        // call is made.
        if (call.isReady())
            EXPECT_EQ(runNetworkTask(std::move(call)).body, "quick");
        else
            answered.emplace(std::move(call));
    }
    ASSERT_TRUE(answered);
    closing.reset();
    // The answer had arrived, but its caller had not resumed, so closing the client still turns it
    // into a cancellation.
    EXPECT_TRUE(cancelled(std::move(*answered)));
    EXPECT_TRUE(cancelled(std::move(waiting)));
}

TEST_F(QtHttpClientTest, ASilentServerTripsTheIdleTimeout)
{
    // Only the idle limit is short; connecting keeps its ten seconds, so the failure can come from
    // nothing but the silence.
    QtHttpClient impatient(options(kShortTimeout));
    StandInAnswer silent = StandInAnswer::text("late");
    silent.gate = std::make_shared<StandInGate>();
    standIn.route("GET", u"/api/silent"_qs, silent);
    // Here the server accepts the request but sends no answer at all.
    EXPECT_EQ(failureOf(impatient.get(standIn.url(u"/api/silent"_qs))), HttpError::Kind::IdleTimeout);

    StandInAnswer stalls;
    // The idle limit also holds in the middle of a body: one piece arrives, then the server
    // stalls, and the next read must fail rather than wait on.
    stalls.pieces = {"first", "never sent"};
    stalls.gate = std::make_shared<StandInGate>();
    stalls.holdAtPiece = 1;
    standIn.route("GET", u"/downloads/stalls"_qs, stalls);
    const std::unique_ptr<HttpStream> stream
        = runNetworkTask(impatient.open(HttpRequest("GET", standIn.url(u"/downloads/stalls"_qs))));
    EXPECT_EQ(runNetworkTask(readPiece(*stream)), "first");
    EXPECT_EQ(failureOf(readPiece(*stream)), HttpError::Kind::IdleTimeout);
}

TEST_F(QtHttpClientTest, AServerThatNeverAcceptsTripsTheConnectionTimeout)
{
    SilentListener silent;
    // Starts from the usual options, whose idle limit stays at ten seconds, so the shortened
    // connection limit runs out first.
    HttpClientOptions impatient = options();
    impatient.connectTimeout = kShortTimeout;
    impatient.resolver = [port = silent.port()](const QString &, int) {
        return std::optional(HostOverride {u"127.0.0.1"_qs, port});
    };
    QtHttpClient client(impatient);
    EXPECT_EQ(failureOf(client.get(standIn.url(u"/health"_qs))), HttpError::Kind::ConnectTimeout);
}

TEST_F(QtHttpClientTest, TheCallTimeoutLimitsTheWholeCall)
{
    StandInAnswer silent = StandInAnswer::text("late");
    silent.gate = std::make_shared<StandInGate>();
    standIn.route("GET", u"/api/slow"_qs, silent);
    HttpRequest request("GET", standIn.url(u"/api/slow"_qs));
    // This limit belongs to the request, not to the client. It runs out long before the client's
    // ten-second idle limit, and its own kind, Timeout, tells the two apart.
    request.timeout = kShortTimeout;
    EXPECT_EQ(failureOf(client.send(request)), HttpError::Kind::Timeout);
}

TEST_F(QtHttpClientTest, ACutBodyIsAFailureNotAShortAnswer)
{
    StandInAnswer cut = StandInAnswer::text("0123456789");
    // The server breaks off after 4 of the 10 bytes. Returning "0123" as a success would pass a
    // damaged download on to the caller.
    cut.cutAfterBytes = 4;
    standIn.route("GET", u"/downloads/cut"_qs, cut);
    const std::optional<HttpError::Kind> buffered = failureOf(client.get(standIn.url(u"/downloads/cut"_qs)));
    // Qt may report the break in either of two ways, so both kinds are accepted; what matters is
    // that the call fails.
    EXPECT_TRUE(buffered == HttpError::Kind::Protocol || buffered == HttpError::Kind::Network);

    // Streamed, the failure comes from open() or from a read, depending on when the cut reaches the client.
    auto openAndRead = [&]() -> QCoro::Task<QByteArray> {
        const std::unique_ptr<HttpStream> stream
            = co_await client.open(HttpRequest("GET", standIn.url(u"/downloads/cut"_qs)));
        co_return co_await stream->readAll();
    };
    // Opening and reading form one task, so the failure is caught wherever it appears. Its kind is
    // left open here.
    EXPECT_TRUE(failureOf(openAndRead()).has_value());
}

TEST_F(QtHttpClientTest, RefusesServersTheClientDoesNotTrust)
{
    standIn.route("GET", u"/health"_qs, StandInAnswer::text("ok"));
    // Without the test authority: what a production client sees.
    HttpClientOptions untrusting;
    untrusting.connectTimeout = 10s;
    // The resolver is still needed: it brings the client to the running server, so the refusal
    // comes from the certificate and not from a name that can't be found.
    untrusting.resolver = standIn.resolver();
    QtHttpClient production(untrusting);
    EXPECT_EQ(failureOf(production.get(standIn.url(u"/health"_qs))), HttpError::Kind::Tls);

    // The certificate names api.zelmora.test only: another name mapped to the same server is refused.
    HttpClientOptions otherName = options();
    // This client does trust the test authority, so only the mismatch between the requested name
    // and the certificate can make it fail.
    otherName.resolver = [port = standIn.port()](const QString &, int) {
        return std::optional(HostOverride {u"127.0.0.1"_qs, port});
    };
    QtHttpClient misdirected(otherName);
    EXPECT_EQ(failureOf(misdirected.get(QUrl(u"https://other.zelmora.test/health"_qs))), HttpError::Kind::Tls);
}

// Follows a chain of two redirects: /api/old leads to /api/moved on the same host, which leads to
// a file on the cdn host. The log then shows which headers each hop carried.
TEST(QtHttpClientRedirects, FollowsGetRedirectsAndDropsCredentialsOffOrigin)
{
    // One server answers for both names, so a single log covers the redirects across hosts.
    BackendStandIn standIn({u"api.zelmora.test"_qs, u"cdn.zelmora.test"_qs});
    QtHttpClient client(standIn.clientOptions());
    StandInAnswer sameOrigin = StandInAnswer::text({}, 302);
    // A Location without a host is resolved against the address that was asked.
    sameOrigin.headers.set("Location", "/api/moved");
    standIn.route("GET", u"/api/old"_qs, sameOrigin);
    StandInAnswer offOrigin = StandInAnswer::text({}, 307);
    offOrigin.headers.set("Location", "https://cdn.zelmora.test/files/a.bin");
    standIn.route("GET", u"/api/moved"_qs, offOrigin);
    standIn.route("GET", u"/files/a.bin"_qs, StandInAnswer::text("file"));

    HttpRequest request("GET", standIn.url(u"/api/old"_qs));
    request.headers.set("Authorization", "Bearer secret");
    const HttpResponse response = runNetworkTask(client.send(request));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "file");
    const std::vector<StandInRequest> log = standIn.requests();
    ASSERT_EQ(log.size(), 3u);
    // The second request stays on the same origin and keeps the credential; the third goes to
    // another host and must not carry it.
    EXPECT_EQ(log[1].headers.value("Authorization"), "Bearer secret");
    EXPECT_EQ(log[2].headers.value("Host"), "cdn.zelmora.test");
    EXPECT_FALSE(log[2].headers.contains("Authorization"));

    // A POST is not re-sent elsewhere: the redirect is its answer.
    standIn.route("POST", u"/api/old"_qs, sameOrigin);
    EXPECT_EQ(runNetworkTask(client.post(standIn.url(u"/api/old"_qs), "x")).status, 302);
}

TEST(QtHttpClientRedirects, ARequestThatAsksForRedirectsGetsTheRedirectAsItsAnswer)
{
    BackendStandIn standIn({u"api.zelmora.test"_qs, u"cdn.zelmora.test"_qs});
    QtHttpClient client(standIn.clientOptions());
    StandInAnswer moved = StandInAnswer::text("moved", 302);
    moved.headers.set("Location", "https://cdn.zelmora.test/files/a.bin");
    standIn.route("GET", u"/api/old"_qs, moved);
    standIn.route("GET", u"/files/a.bin"_qs, StandInAnswer::text("file"));
    HttpRequest request("GET", standIn.url(u"/api/old"_qs));
    // The choice is made per request; the same client follows redirects by default.
    request.redirects = HttpRequest::Redirects::Return;

    const HttpResponse response = runNetworkTask(client.send(request));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.body, "moved");
    EXPECT_EQ(response.headers.value("Location"), "https://cdn.zelmora.test/files/a.bin");
    // The streamed way must respect the choice too, which is why /api/old is logged twice and the
    // file not once.
    const std::unique_ptr<HttpStream> stream = runNetworkTask(client.open(request));
    EXPECT_EQ(stream->status(), 302);

    EXPECT_TRUE(standIn.requests("GET", u"/files/a.bin"_qs).empty());
    EXPECT_EQ(standIn.requests("GET", u"/api/old"_qs).size(), 2u);
}

// A 303 turns the POST into a GET. The landing page is routed for GET only, so getting "landed"
// back also proves the change of method.
TEST(QtHttpClientRedirects, SeeOtherElsewhereCarriesNoCredentialOrIdentityHeader)
{
    BackendStandIn standIn({u"api.zelmora.test"_qs, u"cdn.zelmora.test"_qs});
    QtHttpClient client(standIn.clientOptions());
    StandInAnswer elsewhere = StandInAnswer::text({}, 303);
    elsewhere.headers.set("Location", "https://cdn.zelmora.test/landing");
    standIn.route("POST", u"/api/auth/refresh"_qs, elsewhere);
    standIn.route("GET", u"/landing"_qs, StandInAnswer::text("landed"));

    HttpRequest request("POST", standIn.url(u"/api/auth/refresh"_qs));
    // The credential headers and those that identify the device or the installation; the same list
    // serves to set them and to check that they are gone.
    const QByteArray dropped[] = {"Authorization", "Cookie", "X-Refresh-Token", "X-Device-ID", "X-Install-ID"};
    for (const QByteArray &name : dropped)
        request.headers.set(name, "secret");
    request.headers.set("Accept", "application/json");
    EXPECT_EQ(runNetworkTask(client.send(request)).body, "landed");

    const std::vector<StandInRequest> log = standIn.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].headers.value("Host"), "cdn.zelmora.test");
    // A harmless header must survive the move to the other host, which shows that headers are
    // dropped by name and not all together.
    EXPECT_EQ(log[1].headers.value("Accept"), "application/json");
    for (const QByteArray &name : dropped)
        EXPECT_FALSE(log[1].headers.contains(name)) << name.constData();
}

} // namespace
