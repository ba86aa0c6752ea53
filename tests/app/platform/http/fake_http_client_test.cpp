/*
 * Pins down the scripted HTTP client that stands in for the network in tests. Answers are
 * registered by method and by path or full address, and calls are then matched against them,
 * logged, and answered at once, in pieces, with an error, or only after a release. Answers have to
 * be registered before the call that should get them.
 */
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/network_task.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace {

TEST(FakeHttpClient, AnswersFromTheScriptAndLogsEveryRequest)
{
    FakeHttpClient fake;
    // A key that is only a path matches on any host, so a.test and b.test use up the same
    // sequence: 503 first, then 200.
    fake.answerSequence("GET", u"/api/books"_qs, {FakeHttpAnswer::status(503), FakeHttpAnswer::json(R"([1])")});
    // A full address also fixes the host. The query is left out of the match, so "?x=1" still
    // finds this answer, while the same path on other.test gets 404.
    fake.answer("POST", u"https://api.zelmora.test/api/log"_qs, FakeHttpAnswer::status(201));
    fake.answer("GET", u"/api/down"_qs, FakeHttpAnswer::error(HttpError::Kind::Network));

    EXPECT_EQ(runNetworkTask(fake.get(QUrl(u"https://a.test/api/books?page=1"_qs))).status, 503);
    const HttpResponse second = runNetworkTask(fake.get(QUrl(u"https://b.test/api/books"_qs)));
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "[1]");
    EXPECT_EQ(second.headers.value("content-type"), "application/json");
    EXPECT_EQ(runNetworkTask(fake.get(QUrl(u"https://b.test/api/books"_qs))).status, 200); // the last one repeats
    EXPECT_EQ(runNetworkTask(fake.post(QUrl(u"https://api.zelmora.test/api/log?x=1"_qs), "{}")).status, 201);
    EXPECT_EQ(runNetworkTask(fake.post(QUrl(u"https://other.test/api/log"_qs), "{}")).status, 404);
    EXPECT_THROW(runNetworkTask(fake.get(QUrl(u"https://a.test/api/down"_qs))), HttpError);

    // Three GETs for books, two POSTs and the GET that threw make six: unmatched and failed calls
    // are logged too.
    ASSERT_EQ(fake.requests().size(), 6u);
    EXPECT_EQ(fake.requests("GET", u"/api/books"_qs).size(), 3u);
    // Index 3 is the first POST, after the three GETs for books.
    EXPECT_EQ(fake.requests()[3].body, "{}");
    EXPECT_EQ(fake.requests()[0].url.query(), u"page=1"_qs);
}

TEST(FakeHttpClient, StreamsPiecesAndFailsAfterThemWhenScripted)
{
    FakeHttpClient fake;
    FakeHttpAnswer cut = FakeHttpAnswer::status(200);
    cut.pieces = {"ab", "cd"};
    // The failure comes after the last piece, so both pieces can be read before the third read
    // throws.
    cut.failureAfterPieces = HttpError::Kind::Protocol;
    fake.answer("GET", u"/file"_qs, cut);

    const std::unique_ptr<HttpStream> stream
        = runNetworkTask(fake.open(HttpRequest("GET", QUrl(u"https://x.test/file"_qs))));
    EXPECT_EQ(runNetworkTask(readPiece(*stream)), "ab");
    EXPECT_EQ(runNetworkTask(readPiece(*stream)), "cd");
    EXPECT_THROW(runNetworkTask(readPiece(*stream)), HttpError);
    EXPECT_THROW(runNetworkTask(fake.get(QUrl(u"https://x.test/file"_qs))), HttpError); // never a short success
}

TEST(FakeHttpClient, HeldCallsWaitForReleaseOrCancel)
{
    FakeHttpClient fake;
    FakeHttpAnswer held = FakeHttpAnswer::status(200, "late");
    held.held = true;
    fake.answer("GET", u"/slow"_qs, held);

    HttpRequest first("GET", QUrl(u"https://x.test/slow"_qs));
    HttpRequest second("GET", QUrl(u"https://x.test/slow"_qs));
    // The lambda is kept in a named variable because its coroutine reaches the captures through
    // it; a temporary closure would be gone before the task ends.
    auto both = [&]() -> QCoro::Task<int> {
        QCoro::Task<HttpResponse> a = fake.send(first);
        QCoro::Task<HttpResponse> b = fake.send(second);
        // The tasks start when they are created, so both calls are already held before either is
        // awaited.
        EXPECT_EQ(fake.heldCount(), 2);
        // Each request has its own token, so cancelling the second leaves the first held.
        second.cancellation.cancel();
        int cancelled = 0;
        try {
            co_await std::move(b);
        } catch (const OperationCancelled &) {
            ++cancelled;
        }
        EXPECT_EQ(fake.heldCount(), 1);
        fake.releaseHeld();
        const HttpResponse response = co_await std::move(a);
        // The cancelled call adds 1 and the released one 10, so 11 means both went right, and a
        // result of 1 or 10 shows which half did not.
        co_return cancelled + (response.body == "late" ? 10 : 0);
    };
    EXPECT_EQ(runNetworkTask(both()), 11);
    EXPECT_EQ(fake.heldCount(), 0);
}

} // namespace
