#include "app/services/account/auth_required_exception.h"
#include "app/services/ai_hub/article_ai_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRunNow = u"/api/ai-articles/run-now"_s;
const QString kJobs = u"/api/ai-articles/jobs"_s;

class ArticleAiServiceTest : public testing::Test, public AccountStandIn {
protected:
    ArticleAiServiceTest() { storeTokens(token({{"sub", "7"}})); }

    std::unique_ptr<ArticleAiService> makeService()
    {
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        return std::make_unique<ArticleAiService>(
            ArticleAiService::Context {routing, session.preferences, &session.tokens}, transport());
    }

    // The failure's class and text, or "ok".
    QString startOutcome(int count)
    {
        const auto service = makeService();
        try {
            run(service->startGeneration(count));
            return u"ok"_s;
        } catch (const AuthRequiredException &error) {
            return u"auth: "_s + error.message();
        } catch (const UserError &error) {
            return u"error: "_s + error.message();
        }
    }
};

TEST_F(ArticleAiServiceTest, StartsWithTheClampedCountAndReadsTheAnswer)
{
    backEnd.route("POST", kRunNow,
        StandInAnswer::json(R"({"data":{"jobId":"j7","status":"Running","progress":40,"step":"Жазу",)"
                            R"("message":"2-мақала","total":10,"createdCount":2,)"
                            R"("articles":[{"id":"a1","title":"Абай"},{"url":"https://x.kz/2"}]}})"));
    const auto service = makeService();
    const ArticleAiStartResult result = run(service->startGeneration(80));
    EXPECT_EQ(result.jobId, u"j7"_s);
    EXPECT_EQ(result.status.status, u"running"_s);
    EXPECT_TRUE(result.status.isRunning());
    EXPECT_EQ(result.status.progress, 0.4);
    EXPECT_EQ(result.status.message, u"Жазу: 2-мақала"_s);
    EXPECT_EQ(result.status.total, 10);
    EXPECT_EQ(result.status.created, 2);
    ASSERT_EQ(result.status.generatedArticles.size(), 2);
    EXPECT_EQ(result.status.generatedArticles[1].url, u"https://x.kz/2"_s);
    const auto requests = backEnd.requests("POST", kRunNow);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].queryValue(u"count"_s), u"50"_s);
}

TEST_F(ArticleAiServiceTest, AnAnswerWithoutAStatusIsCompleted)
{
    backEnd.route("POST", kRunNow, StandInAnswer::json(R"({"created":3,"total":10})"));
    const auto service = makeService();
    const ArticleAiStartResult result = run(service->startGeneration(0));
    EXPECT_TRUE(result.jobId.isEmpty());
    EXPECT_EQ(result.status.status, u"completed"_s);
    EXPECT_EQ(backEnd.requests("POST", kRunNow)[0].queryValue(u"count"_s), u"1"_s);
}

TEST_F(ArticleAiServiceTest, StartFailuresNameTheirCause)
{
    const struct {
        const char *name;
        int status;
        QString outcome;
    } rows[] = {
        {"forbidden", 403, u"auth: AI мақала жаздыруға рұқсат жоқ (403)"_s},
        {"signedOut", 401, u"auth: AI мақала жаздыруға рұқсат жоқ (401)"_s},
        {"missing", 404, u"error: AI генерация endpoint табылмады"_s},
        {"serverError", 500, u"error: AI жаздыру сәтсіз: /api/ai-articles/run-now (500)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("POST", kRunNow, StandInAnswer::json(R"({"error":"secret detail"})", row.status));
        EXPECT_EQ(startOutcome(10), row.outcome);
    }
}

TEST_F(ArticleAiServiceTest, AJobsStatusIsFoundInTheListOrIsNone)
{
    backEnd.route("GET", kJobs,
        StandInAnswer::json(
            R"({"items":[{"id":"j1","status":"queued"},{"id":"j7","status":"COMPLETED","created":4}]})"));
    const auto service = makeService();
    const std::optional<ArticleAiJobStatus> found = run(service->fetchJobStatus(u" j7 "_s));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, u"completed"_s);
    EXPECT_TRUE(found->isTerminal());
    EXPECT_EQ(found->created, 4);
    EXPECT_EQ(backEnd.requests("GET", kJobs)[0].queryValue(u"take"_s), u"200"_s);
    EXPECT_FALSE(run(service->fetchJobStatus(u"j9"_s)));
    EXPECT_FALSE(run(service->fetchJobStatus(u"  "_s)));

    backEnd.route("GET", kJobs, StandInAnswer::json("{}", 405));
    EXPECT_FALSE(run(service->fetchJobStatus(u"j7"_s)));
    backEnd.route("GET", kJobs, StandInAnswer::json("{}", 403));
    EXPECT_THROW(run(service->fetchJobStatus(u"j7"_s)), AuthRequiredException);
}

} // namespace
