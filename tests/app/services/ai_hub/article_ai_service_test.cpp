#include "app/platform/http/http_error.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/ai_hub/article_ai_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace article_ai_service_test {
namespace {

const QString kRunNow = u"/api/ai-articles/run-now"_s;
const QString kJobs = u"/api/ai-articles/jobs"_s;

class ArticleAiServiceTest : public testing::Test, public AccountStandIn {
protected:
    // The token is stored before any service is made, so requests carry an Authorization header.
    ArticleAiServiceTest() { storeTokens(token({{"sub", "7"}})); }

    std::unique_ptr<ArticleAiService> makeService()
    {
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        return std::make_unique<ArticleAiService>(
            ArticleAiService::Context {routing, &session.tokens}, session.chainOver(transport()));
    }

    // The failure's class and text, or "ok".
    template<typename T>
    QString outcome(QCoro::Task<T> task)
    {
        // The prefix tells a refusal of rights from other failures. Anything that is not caught
        // here, such as an HttpError, escapes and fails the test.
        try {
            run(std::move(task));
            return u"ok"_s;
        } catch (const AuthRequiredException &error) {
            return u"auth: "_s + error.message();
        } catch (const UserError &error) {
            return u"error: "_s + error.message();
        }
    }

    QString startOutcome(int count)
    {
        // Held in a local so that the service outlives the coroutine that runs on it.
        const auto service = makeService();
        return outcome(service->startGeneration(count));
    }

    std::size_t posts() const
    {
        // Counts posts to any path, run-now and fallbacks together; the comparison adds 0 or 1.
        std::size_t count = 0;
        for (const StandInRequest &request : backEnd.requests())
            count += request.method == "POST";
        return count;
    }
};

TEST_F(ArticleAiServiceTest, StartsWithTheClampedCountAndReadsTheAnswer)
{
    // The fields sit inside "data" and are unwrapped. The status is lower-cased, progress 40
    // becomes 0.4, and the step's name and details are joined by a colon into the message.
    backEnd.route("POST", kRunNow,
        StandInAnswer::json(R"({"data":{"jobId":"j7","status":"Running","progress":40,"currentStepName":"Жазу",)"
                            R"("currentStepDetails":"2-мақала","total":10,"createdCount":2,)"
                            R"("articles":[{"id":"a1","title":"Абай"},{"url":"https://x.kz/2"}]}})"));
    const auto service = makeService();
    const ArticleAiStartResult result = run(service->startGeneration(80));
    EXPECT_EQ(result.jobId, u"j7"_s);
    EXPECT_EQ(result.status.status, u"running"_s);
    EXPECT_TRUE(result.status.isRunning());
    EXPECT_EQ(result.status.progress, 0.4);
    EXPECT_EQ(result.status.message, u"Жазу: 2-мақала"_s);
    EXPECT_EQ(result.status.totalCount, 10);
    EXPECT_EQ(result.status.createdCount, 2);
    ASSERT_EQ(result.status.articles.size(), 2);
    EXPECT_EQ(result.status.articles[1].url, u"https://x.kz/2"_s);
    const auto requests = backEnd.requests("POST", kRunNow);
    ASSERT_EQ(requests.size(), 1u);
    // The 80 asked for is clamped to 50. The count travels in the query, and the body stays empty.
    EXPECT_EQ(requests[0].queryValue(u"count"_s), u"50"_s);
    EXPECT_TRUE(requests[0].body.isEmpty());
    EXPECT_TRUE(requests[0].headers.value("Authorization").has_value());
}

TEST_F(ArticleAiServiceTest, ARunNowAnswerStartsOrCompletesTheRun)
{
    // A job identifier means the run goes on under the answer's status. Without one the run counts
    // as completed, even when no success flag is given, unless "failed" is true, which outweighs
    // "success".
    const struct {
        const char *name;
        QByteArray body;
        QString jobId;
        QString status;
    } rows[] = {
        {"queued", R"({"success":true,"jobId":"j1","status":"Queued"})", u"j1"_s, u"queued"_s},
        {"doneAtOnce", R"({"success":true,"created":3,"total":10})", QString(), u"completed"_s},
        {"noFlag", R"({"created":3})", QString(), u"completed"_s},
        {"failedFlagWordless", R"({"success":true,"failed":true})", QString(), u"failed"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("POST", kRunNow, StandInAnswer::json(row.body));
        const auto service = makeService();
        const ArticleAiStartResult result = run(service->startGeneration(0));
        EXPECT_EQ(result.jobId, row.jobId);
        EXPECT_EQ(result.status.status, row.status);
    }
    // The 0 asked for is raised to the lower limit, 1.
    EXPECT_EQ(backEnd.requests("POST", kRunNow)[0].queryValue(u"count"_s), u"1"_s);
    EXPECT_TRUE(backEnd.requests("POST", kRunNow)[0].headers.value("Accept") == "application/json");
}

TEST_F(ArticleAiServiceTest, TheFallbacksAreTriedOnlyWhileNothingCanHaveStarted)
{
    const QString fallback = u"/api/Articles/ai/generate"_s;

    // A run-now that says it failed walks on; the first fallback that answers a job starts it.
    backEnd.route("POST", kRunNow, StandInAnswer::json(R"({"success":"no","message":"Бос емес"})"));
    // A 405 or 400 moves on to the next body for the same path, and the third answer carries a job
    // identifier, which ends the walk.
    backEnd.routeSequence("POST", fallback,
        {StandInAnswer::json("{}", 405), StandInAnswer::json("{}", 400), StandInAnswer::json(R"({"id":"f1"})")});
    {
        const auto service = makeService();
        const ArticleAiStartResult result = run(service->startGeneration(5));
        EXPECT_EQ(result.jobId, u"f1"_s);
        // The answer named no status, so a job just started is taken as queued.
        EXPECT_EQ(result.status.status, u"queued"_s);
        const auto sent = backEnd.requests("POST", fallback);
        ASSERT_EQ(sent.size(), 3u);
        // One path is tried with the count under three field names in turn.
        EXPECT_EQ(sent[0].body, QByteArray(R"({"count":5})"));
        EXPECT_EQ(sent[1].body, QByteArray(R"({"articleCount":5})"));
        EXPECT_EQ(sent[2].body, QByteArray(R"({"take":5})"));
        EXPECT_EQ(sent[2].headers.value("Content-Type"), "application/json");
    }

    // A 404 or a false success flag on run-now lets the walk go on. A 500, a reply that is not
    // JSON or an empty object ends it after one post, because the run may have begun. Among the
    // fallbacks a 403 or 502 ends it at the second post. When everything is missing there are 16
    // posts, run-now and 15 fallbacks, though the sentence lists just the first four attempts.
    const struct {
        const char *name;
        StandInAnswer runNow;
        StandInAnswer fallback;
        QString outcome;
        std::size_t posts;
    } rows[] = {
        {"allMissing", StandInAnswer::text("", 404), StandInAnswer::text("", 404),
            u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now: 404 | /api/Articles/ai/generate: 404 | "
            u"/api/Articles/ai/generate: 404 | /api/Articles/ai/generate: 404"_s,
            16},
        {"runNowFlagFalse", StandInAnswer::json(R"({"success":0})"), StandInAnswer::text("", 404),
            u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now: сәтсіз | /api/Articles/ai/generate: 404 | "
            u"/api/Articles/ai/generate: 404 | /api/Articles/ai/generate: 404"_s,
            16},
        {"fallbackForbidden", StandInAnswer::text("", 404), StandInAnswer::json("{}", 403),
            u"auth: AI мақала жаздыруға рұқсат жоқ (403)"_s, 2},
        {"fallbackGatewayError", StandInAnswer::text("", 404), StandInAnswer::text("upstream down", 502),
            u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now: 404 | /api/Articles/ai/generate: 502 upstream down"_s,
            2},
        {"runNowServerError", StandInAnswer::json(R"({"error":"pool busy"})", 500), StandInAnswer::text("", 404),
            u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now: 500 {\"error\":\"pool busy\"}"_s, 1},
        {"runNowNotJson", StandInAnswer::text("ok"), StandInAnswer::text("", 404),
            u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now: JSON емес жауап (text/plain; charset=utf-8)"_s, 1},
        {"runNowEmptyObject", StandInAnswer::json("{}"), StandInAnswer::text("", 404),
            u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now: JSON бос/түсініксіз"_s, 1},
        {"runNowHtmlPage", StandInAnswer::text("<!DOCTYPE html><p>x</p>", 404), StandInAnswer::text("", 404),
            u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now: 404 [HTML жауап] | /api/Articles/ai/generate: 404 | "
            u"/api/Articles/ai/generate: 404 | /api/Articles/ai/generate: 404"_s,
            16},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Earlier requests are dropped so that posts() counts this row alone.
        backEnd.clearRequests();
        backEnd.route("POST", kRunNow, row.runNow);
        // Every fallback path gets the row's answer, so the number of posts depends on when the
        // walk stops and not on which path was hit.
        for (const QString &path : ArticleAiService::fallbackStartPaths())
            backEnd.route("POST", path, row.fallback);
        EXPECT_EQ(startOutcome(3), row.outcome);
        EXPECT_EQ(posts(), row.posts);
    }
}

TEST_F(ArticleAiServiceTest, AJobsStatusComesFromTheListOrTheStatusPaths)
{
    backEnd.route("GET", kJobs,
        StandInAnswer::json(
            R"({"items":[{"id":"j1","status":"queued"},{"id":"j7","status":"COMPLETED","created":4}]})"));
    const auto service = makeService();
    // The identifier is trimmed before it is compared, and j7 is the second item, so the list is
    // searched rather than its first job taken.
    const std::optional<ArticleAiJobStatus> found = run(service->fetchJobStatus(u" j7 "_s));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, u"completed"_s);
    EXPECT_TRUE(found->isTerminal());
    EXPECT_EQ(found->createdCount, 4);
    EXPECT_EQ(backEnd.requests("GET", kJobs)[0].queryValue(u"take"_s), u"200"_s);
    EXPECT_FALSE(run(service->fetchJobStatus(u"  "_s)));
    EXPECT_EQ(backEnd.requests().size(), 1u) << "a blank identifier asks nothing";

    // Not listed: the status paths in turn, the identifier as one segment.
    backEnd.route("GET", u"/api/Articles/ai/status/j 9"_s,
        StandInAnswer::json(R"({"status":"queued","data":{"status":"Processing","progress":45}})"));
    // The list has no "j 9", so the walk begins. The generate path has no route here and fails;
    // the next one answers.
    const std::optional<ArticleAiJobStatus> walked = run(service->fetchJobStatus(u"j 9"_s));
    ASSERT_TRUE(walked);
    // The answer carries no identifier, so the one asked for is filled in.
    EXPECT_EQ(walked->jobId, u"j 9"_s);
    // The status inside "data" wins over the outer "queued".
    EXPECT_EQ(walked->status, u"processing"_s);
    EXPECT_EQ(walked->progress, 0.45);
    EXPECT_EQ(backEnd.requests("GET", u"/api/Articles/ai/generate/j 9/status"_s).size(), 1u);

    backEnd.route("GET", kJobs, StandInAnswer::json(R"({"items":[]})"));
    backEnd.route("GET", u"/api/Articles/ai/generate/x/status"_s, StandInAnswer::json(R"({"data":{}})"));
    backEnd.route("GET", u"/api/Articles/ai/status/x"_s, StandInAnswer::text("busy", 503));
    // Each attempt leaves its reason: an empty list, an object without status fields, a 503, and a
    // 404 for the path without a route. Unlike a start, a read goes on after a 503, because asking
    // again starts nothing.
    EXPECT_EQ(outcome(service->fetchJobStatus(u"x"_s)),
        u"error: AI күйін оқу сәтсіз: /api/ai-articles/jobs: items бос | "
        u"/api/Articles/ai/generate/x/status: JSON бос/күй өрістері жоқ | /api/Articles/ai/status/x: 503 busy | "
        u"/api/Articles/ai/jobs/x: 404"_s);

    backEnd.route("GET", kJobs, StandInAnswer::json("{}", 403));
    // A 403 from the list ends the read at once as a matter of rights, and no status path is
    // tried.
    EXPECT_EQ(outcome(service->fetchJobStatus(u"j7"_s)), u"auth: AI job күйін оқу рұқсаты жоқ (403)"_s);
}

TEST(ArticleAiServiceTime, ASilentAttemptEndsTheWalkAtItsLimit)
{
    SessionStandIn session;
    FakeHttpClient wire;
    ArticleAiService service(
        ArticleAiService::Context {{session.api, session.region, session.deviceIds, session.clock}, &session.tokens},
        session.chainOver(std::make_unique<SharedHttpClient>(wire)));
    FakeHttpAnswer silent = FakeHttpAnswer::json("{}");
    // A held answer does not arrive, so the call can end just by its time limit. The fake clock
    // makes that wait instant.
    silent.held = true;
    wire.answer("POST", kRunNow, silent);
    wire.answer("GET", kJobs, silent);

    qint64 before = session.clock.nowUtcMs();
    try {
        runTask(session.clock, service.startGeneration(3));
        ADD_FAILURE() << "a silent run-now must fail";
    } catch (const HttpError &error) {
        EXPECT_TRUE(error.isTimeout());
    }
    // A start may stay silent for 300 000 ms, five minutes. A status read below is given up after
    // 30 000 ms, thirty seconds.
    EXPECT_EQ(session.clock.nowUtcMs() - before, 300'000);
    EXPECT_EQ(wire.requests().size(), 1u) << "no fallback after a time-out";

    before = session.clock.nowUtcMs();
    EXPECT_THROW(runTask(session.clock, service.fetchJobStatus(u"j1"_s)), HttpError);
    EXPECT_EQ(session.clock.nowUtcMs() - before, 30'000);
    // One request for the start and one for the read: the status paths are not tried after the
    // list times out, or each could add another wait.
    EXPECT_EQ(wire.requests().size(), 2u);
}

TEST(ArticleAiJobStatusReading, ToleratesItsManyShapes)
{
    // Values above 1 are read as percent: 45 gives 0.45, and 250 would give 2.5 but is capped at
    // 1. A number written as text is accepted, and 0.3 stays a fraction. A word gives no progress
    // at all, which differs from 0.
    const struct {
        const char *name;
        const char *json;
        std::optional<double> progress;
    } progressRows[] = {
        {"percent", R"({"progress":45})", 0.45},
        {"fractionText", R"({"percentage":"0.3"})", 0.3},
        {"wordText", R"({"percent":"half"})", std::nullopt},
        {"aboveHundred", R"({"progressValue":250})", 1.0},
    };
    for (const auto &row : progressRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArticleAiJobStatus::fromJson(*json::parse(row.json)).progress, row.progress);
    }

    // Fields arrive here under other names, with blanks around text and numbers in odd forms: "4"
    // is read as 4, 1.6 is rounded to 2, and "x" leaves the count unset.
    const ArticleAiJobStatus status = ArticleAiJobStatus::fromJson(*json::parse(
        R"({"state":" Done ","taskId":" t1 ","processedCount":"4","errorCount":1.6,"successCount":"x",)"
        R"("message":"Бітті","latestArticleId":"a1","latestArticleTitle":"Абай",)"
        R"("articles":[{"articleId":"a1","title":"Абай жолы"},{"name":"Тіл"},{"link":"https://x.kz/3"},{}],)"
        R"("articleIds":["a2"," ","a1"],"createdArticles":[{"title":"ТІЛ"}]})"));
    EXPECT_EQ(status.status, u"done"_s);
    EXPECT_TRUE(status.isTerminal());
    EXPECT_EQ(status.jobId, u"t1"_s);
    EXPECT_EQ(status.completedCount, 4);
    EXPECT_EQ(status.failedCount, 2);
    EXPECT_FALSE(status.createdCount);
    EXPECT_EQ(status.message, u"Бітті"_s);
    QStringList keys;
    for (const ArticleAiGeneratedArticle &article : status.articles)
        keys.append(article.key());
    // An article's key is its identifier, else its lower-cased title, else its address. So a1 in
    // articleIds repeats the first article, "ТІЛ" repeats "Тіл", and the empty object and the
    // blank identifier add nothing.
    EXPECT_EQ(keys, (QStringList {u"id:a1"_s, u"title:тіл"_s, u"url:https://x.kz/3"_s, u"id:a2"_s}))
        << "one identifier twice gives one article";
    // The latest article is taken in first, so its title stays when the list gives a1 another one.
    EXPECT_EQ(status.articles[0].title, u"Абай"_s);

    // A blank status and a title say nothing about a job, but a count does, even when it is 0.
    EXPECT_FALSE(ArticleAiJobStatus::hasStatusSignals(*json::parse(R"({"status":"  ","title":"x"})")));
    EXPECT_TRUE(ArticleAiJobStatus::hasStatusSignals(*json::parse(R"({"count":0})")));
    // A blank status gives way to the caller's fallback, which is lower-cased like any other.
    EXPECT_EQ(ArticleAiJobStatus::fromJson(*json::parse(R"({"status":""})"), {}, u"Running"_s).status, u"running"_s);
    // A status that is not known as a running one does not count as running.
    EXPECT_FALSE(ArticleAiJobStatus::fromJson(*json::parse(R"({"status":"paused"})")).isRunning());
}

} // namespace
} // namespace article_ai_service_test
