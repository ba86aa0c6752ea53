#include "app/services/ai_hub/ai_assistant_errors.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ai_assistant_service_test {
namespace {

const QString kCapabilities = u"/api/ai-assistant/capabilities"_s;
const QString kJobs = u"/api/ai-assistant/jobs"_s;
const QString kArticleJobs = u"/api/ai-assistant/article-jobs"_s;
const QString kTranslateJobs = u"/api/ai-assistant/translate-jobs"_s;
const QString kArticle = u"/api/ai-assistant/article"_s;
const QString kReSignIn = u"AI қолдану үшін аккаунтқа қайта кіріңіз."_s;

class AiAssistantServiceTest : public testing::Test, public SessionStandIn {
protected:
    // The service owns just the wrapper around wire, so the test can still script answers and read
    // requests. userWire keeps account traffic out of the counts.
    AiAssistantServiceTest()
        : users(userServiceOver(userWire))
        , service(AiAssistantService::Context {{api, region, deviceIds, clock}},
              chainOver(std::make_unique<SharedHttpClient>(wire)), *users)
    {
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }

    // The failure's sentence, or "ok".
    template<typename T>
    QString outcome(QCoro::Task<T> task)
    {
        try {
            runTask(clock, std::move(task));
            return u"ok"_s;
        } catch (const UserError &error) {
            return error.message();
        }
    }

    QString deviceId() { return runTask(clock, deviceIds.getDeviceId()); }

    // Members are built in this order and destroyed in reverse: users is made over userWire, and
    // service takes both wire and *users, so service has to stay last.
    FakeHttpClient userWire;
    FakeHttpClient wire;
    std::unique_ptr<UserService> users;
    AiAssistantService service;
};

TEST_F(AiAssistantServiceTest, ARefusedReadOrDeletionIsAskedOnceMoreAsTheDeviceAlone)
{
    signIn();
    // Two calls share these answers in order: 403 then a usable body, and 403 then 401. The two
    // statuses have different sentences, so the second call's text shows which answer decided it.
    wire.answerSequence("GET", kCapabilities,
        {FakeHttpAnswer::status(403), FakeHttpAnswer::json(R"({"tier":"free"})"), FakeHttpAnswer::status(403),
            FakeHttpAnswer::status(401)});
    EXPECT_EQ(run(service.fetchCapabilities()).tier, u"free"_s);
    const auto sent = wire.requests("GET", kCapabilities);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].headers.value("Authorization").value_or("").startsWith("Bearer "));
    EXPECT_FALSE(sent[1].headers.value("Authorization"));
    EXPECT_EQ(sent[1].headers.value("X-Device-ID"), deviceId().toUtf8());
    EXPECT_EQ(sent[1].headers.value("Accept"), "application/json");

    EXPECT_EQ(outcome(service.fetchCapabilities()), kReSignIn) << "the second answer is the final one";
    EXPECT_EQ(wire.requests("GET", kCapabilities).size(), 4u);

    // The answer is registered under the trimmed identifier, while the call passes it with spaces.
    // A bare 204 counts as success even though it has no body.
    wire.answerSequence("DELETE", kJobs + u"/j1"_s, {FakeHttpAnswer::status(401), FakeHttpAnswer::status(204)});
    EXPECT_EQ(outcome(service.deleteJob(u" j1 "_s)), u"ok"_s);
    EXPECT_EQ(wire.requests("DELETE", kJobs + u"/j1"_s).size(), 2u);

    // A second POST could start a second job, so a signed-in 401 here ends at once instead of
    // being retried like the reads and the deletion above.
    wire.answer("POST", kArticleJobs, FakeHttpAnswer::status(401));
    EXPECT_EQ(outcome(service.startArticleJob(u"Абай"_s)), kReSignIn);
    EXPECT_EQ(wire.requests("POST", kArticleJobs).size(), 1u) << "a write is never repeated";
}

TEST_F(AiAssistantServiceTest, WithoutALocalUserNoTokenGoesAndNothingIsRepeated)
{
    // No signIn here: the 403 is final at once, because without a token a repeat would be the same
    // request again.
    wire.answer("GET", kCapabilities, FakeHttpAnswer::status(403));
    EXPECT_EQ(outcome(service.fetchCapabilities()), u"AI құралын қолдануға рұқсат жоқ."_s);
    const auto sent = wire.requests("GET", kCapabilities);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].headers.value("Authorization"));
    EXPECT_EQ(sent[0].headers.value("X-Device-ID"), deviceId().toUtf8());
}

TEST_F(AiAssistantServiceTest, AFailedAnswerReadsAsOneSentence)
{
    // Rows one and three share this body and status 500 but differ in sentence, so the request
    // path takes part in the choice.
    const QByteArray generic = R"({"message":"Сұранысты өңдеу кезінде ІШКІ ҚАТЕ болды"})";
    const QByteArray html = "<!DOCTYPE html><html><body>Bad gateway</body></html>";
    // 300 characters but 600 bytes in UTF-8. The expected left(260) therefore shows that the cut
    // counts decoded characters and cannot split one in half.
    const QString plain(300, u'ж');
    // A readable reason is shown, with message winning over error even when error comes first. A
    // blank body falls back to a sentence for the status, or to one quoting the number, as 422
    // does. Markup, plain text on a 500 and a message naming a server path are replaced.
    const struct {
        const char *name;
        QString path;
        int status;
        QByteArray body;
        QString message;
    } rows[] = {
        {"genericOnArticleJob", kArticleJobs, 500, generic,
            u"AI мақала міндеті уақытша басталмады. Сәлден кейін қайта көріңіз."_s},
        {"genericOnTranslationJob", kTranslateJobs, 502, generic,
            u"AI міндеті уақытша басталмады. Сәлден кейін қайта көріңіз."_s},
        {"genericOnCapabilities", kCapabilities, 500, generic, u"AI сервисінде ішкі қате пайда болды."_s},
        {"detailOnly", kCapabilities, 422, R"({"detail":"Мәтін тым ұзын"})", u"Мәтін тым ұзын"_s},
        {"messageBeforeError", kCapabilities, 400, R"({"error":"e","message":"Сұрау бос"})", u"Сұрау бос"_s},
        {"emptyUnlisted", kCapabilities, 422, "  ", u"AI сервисі сәтсіз аяқталды (422)"_s},
        {"emptyListed", kCapabilities, 429, "", u"AI сұранысы тым жиі жіберілді. Сәлден кейін қайта көріңіз."_s},
        {"emptyGatewayTimeout", kCapabilities, 504, "",
            u"AI сервисінен жауап кешікті (504). Мәтінді қысқартып немесе сәлден кейін қайта көріңіз."_s},
        {"htmlWithSentence", kCapabilities, 503, html,
            u"AI сервисі уақытша қолжетімсіз (503). Сәлден кейін қайта көріңіз."_s},
        {"htmlWithoutSentence", kCapabilities, 418, html,
            u"AI сервисі HTML қате бетін қайтарды. Сәлден кейін қайта көріңіз."_s},
        {"plainServerError", kCapabilities, 500, "Traceback at line 4", u"AI сервисінде ішкі қате пайда болды."_s},
        {"longPlainCut", kCapabilities, 400, plain.toUtf8(), plain.left(260)},
        {"serverPathHidden", kCapabilities, 409, R"({"message":"failed at /app/src/jobs.py"})",
            u"AI сервисі уақытша қолжетімсіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(aiAssistantErrors::failedAnswerMessage(row.status, row.body, row.path), row.message);
    }

    // Through the client: the path is the request's.
    wire.answer("POST", kArticleJobs, FakeHttpAnswer::json(generic, 500));
    // Rows are picked by position here, 0 and 2, so a row inserted above them changes what is
    // expected.
    EXPECT_EQ(outcome(service.startArticleJob(u"Абай"_s)), rows[0].message);
    wire.answer("GET", kCapabilities, FakeHttpAnswer::json(generic, 500));
    EXPECT_EQ(outcome(service.fetchCapabilities()), rows[2].message);
}

TEST_F(AiAssistantServiceTest, JobsAndCapabilitiesAreReadLeniently)
{
    // Of four entries two survive: the one with an empty id and the bare 5 are dropped without
    // failing the list. In the first survivor 150 is clamped to 100 and a blank error becomes
    // none; in the second 7 is read as "7" and "40" as 40.
    wire.answer("GET", kJobs,
        FakeHttpAnswer::json(R"({"jobs":[{"id":""},5,{"jobId":" 42 ","status":"Processing","progress":150,)"
                             R"("error":"  ","createdAtUtc":"2025-03-01T08:15:30+05:00"},)"
                             R"({"id":7,"operationType":"Image","status":"completed","progress":"40",)"
                             R"("message":"Дайын","url":"https://x.kz/i.png","errorMessage":"Сурет бұзылды"}]})"));
    const QList<AiAssistantTextJob> jobs = run(service.fetchJobs());
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].id, u"42"_s);
    EXPECT_TRUE(jobs[0].isRunning());
    EXPECT_EQ(jobs[0].progress, 100);
    EXPECT_EQ(jobs[0].operationType, u"translate"_s);
    EXPECT_TRUE(jobs[0].isTranslation());
    EXPECT_EQ(jobs[0].currentStep, u"Кезекке қойылды"_s);
    EXPECT_FALSE(jobs[0].error);
    // 08:15:30 at +05:00 is 03:15:30 in UTC, so the offset is applied and not just discarded.
    EXPECT_EQ(jobs[0].createdAtUtc, QDateTime(QDate(2025, 3, 1), QTime(3, 15, 30), Qt::UTC));
    EXPECT_EQ(jobs[1].id, u"7"_s);
    EXPECT_TRUE(jobs[1].isImage() && jobs[1].isCompleted() && !jobs[1].isRunning());
    EXPECT_EQ(jobs[1].progress, 40);
    EXPECT_EQ(jobs[1].currentStep, u"Дайын"_s);
    EXPECT_EQ(jobs[1].imageUrl, u"https://x.kz/i.png"_s);
    EXPECT_EQ(jobs[1].error, u"Сурет бұзылды"_s);
    EXPECT_EQ(wire.requests("GET", kJobs)[0].url.query(), u"limit=30"_s);

    wire.answer("GET", kJobs, FakeHttpAnswer::json(R"({"jobs":{}})"));
    EXPECT_TRUE(run(service.fetchJobs()).isEmpty());

    wire.answer("GET", kCapabilities, FakeHttpAnswer::json("{}"));
    EXPECT_EQ(run(service.fetchCapabilities()), AiAssistantCapability {});
    EXPECT_EQ(AiAssistantCapability {}.tier, u"guest"_s);

    wire.answer("GET", kCapabilities,
        FakeHttpAnswer::json(
            R"({"tier":" pro ","isUnlimited":"true",)"
            R"("limits":{"textDailyLimit":"12","textMaxCharacters":12.0,"imageDailyLimit":3},)"
            R"("usage":{"textUsedToday":"x","textRemainingToday":2,"imageRemainingToday":"0"},)"
            R"("translationLanguages":[{"code":"en","label":"English"},{"code":" ","label":"X"},1]})"));
    const AiAssistantCapability capability = run(service.fetchCapabilities());
    EXPECT_EQ(capability.tier, u"pro"_s);
    EXPECT_FALSE(capability.isUnlimited) << "only the literal true counts";
    EXPECT_EQ(capability.limits.textDailyLimit, 12);
    // 12.0 is a floating-point JSON number and is not accepted as 12, although the text "12" is.
    EXPECT_FALSE(capability.limits.textMaxCharacters);
    EXPECT_EQ(capability.limits.imageDailyLimit, 3);
    EXPECT_EQ(capability.usage.textUsedToday, 0);
    EXPECT_EQ(capability.usage.textRemainingToday, 2);
    EXPECT_EQ(capability.usage.imageRemainingToday, 0);
    // The added parentheses keep the macro from splitting the braced value at its commas. The
    // entry with a blank code and the bare 1 are dropped.
    EXPECT_EQ(capability.translationLanguages, (QList<AiAssistantTranslationLanguage> {{u"en"_s, u"English"_s}}));
}

TEST_F(AiAssistantServiceTest, JobStartsSendTheirBodiesAndNeedAJob)
{
    wire.answer("POST", kArticleJobs,
        FakeHttpAnswer::json(R"({"job":{"id":"a1","operationType":"article"},"quota":{"tier":"free"}})"));
    const AiAssistantTextJobStartResult article = run(service.startArticleJob(u" Абай "_s));
    EXPECT_EQ(article.job.id, u"a1"_s);
    EXPECT_TRUE(article.job.isArticle());
    ASSERT_TRUE(article.quota);
    EXPECT_EQ(article.quota->tier, u"free"_s);
    const HttpRequest sent = wire.requests("POST", kArticleJobs)[0];
    // The prompt goes out as typed, spaces included, unlike the job identifier in a deletion.
    // Comparing bytes also fixes the key order.
    EXPECT_EQ(sent.body, QByteArray(R"({"prompt":" Абай "})"));
    EXPECT_EQ(sent.headers.value("Content-Type"), "application/json");

    wire.answer("POST", kTranslateJobs, FakeHttpAnswer::json(R"({"job":{"id":"t1"},"quota":5})"));
    const AiAssistantTextJobStartResult translation = run(service.startTranslationJob(u"en"_s, u"Сәлем"_s));
    EXPECT_EQ(translation.job.id, u"t1"_s);
    EXPECT_FALSE(translation.quota);
    EXPECT_EQ(wire.requests("POST", kTranslateJobs)[0].body, QByteArray(R"({"text":"Сәлем","targetLanguage":"en"})"));

    // These bodies arrive without an error status, so the body alone makes the start fail. A
    // missing job gets the translation sentence; a list or a page gets a general one.
    const struct {
        const char *name;
        QByteArray body;
        QString message;
    } rows[] = {
        {"noJob", R"({"quota":{}})", u"AI аударма міндеті түсініксіз жауап қайтарды"_s},
        {"jobNotObject", R"({"job":"t1"})", u"AI аударма міндеті түсініксіз жауап қайтарды"_s},
        {"list", "[]", u"AI сервисі түсініксіз жауап қайтарды"_s},
        {"html", "<html><body>ok</body></html>", u"AI сервисі уақытша қолжетімсіз. Сәлден кейін қайта көріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        wire.answer("POST", kTranslateJobs, FakeHttpAnswer::json(row.body));
        EXPECT_EQ(outcome(service.startTranslationJob(u"en"_s, u"Сәлем"_s)), row.message);
    }
}

TEST_F(AiAssistantServiceTest, DeletionSendsTheIdentifierAsOneSegmentAndNeverABlankOne)
{
    // After trimming nothing is left, and a request would address the job collection instead of
    // one job, so the call fails before sending.
    EXPECT_EQ(outcome(service.deleteJob(u"  "_s)), u"AI міндеті табылмады"_s);
    EXPECT_TRUE(wire.requests().empty());

    // The answer is matched on the decoded path, but the URL on the wire carries %2F. With plain
    // slashes a/../b could be resolved to b, which would delete another job.
    wire.answer("DELETE", kJobs + u"/a/../b"_s, FakeHttpAnswer::status(204));
    EXPECT_EQ(outcome(service.deleteJob(u"a/../b"_s)), u"ok"_s);
    ASSERT_EQ(wire.requests().size(), 1u);
    EXPECT_TRUE(wire.requests()[0].url.toString(QUrl::FullyEncoded).endsWith(u"/api/ai-assistant/jobs/a%2F..%2Fb"_s));
}

TEST_F(AiAssistantServiceTest, AWrittenAnswerNeedsText)
{
    // The outcome column holds either the content or the failure sentence. A key that is present
    // but blank ends the search, while a null one is passed over. The chosen text is trimmed.
    const struct {
        const char *name;
        QByteArray body;
        QString outcome;
    } rows[] = {
        {"blankContentBesideText", R"({"content":"  ","text":"Мәтін"})", u"AI сервисі бос жауап қайтарды"_s},
        {"nullContentThenText", R"({"content":null,"text":" Мәтін "})", u"Мәтін"_s},
        {"result", R"({"result":"Нәтиже"})", u"Нәтиже"_s},
        {"nothing", R"({"other":"x"})", u"AI сервисі бос жауап қайтарды"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        wire.answer("POST", kArticle, FakeHttpAnswer::json(row.body));
        try {
            EXPECT_EQ(run(service.generateArticle(u"p"_s)).content, row.outcome);
        } catch (const UserError &error) {
            EXPECT_EQ(error.message(), row.outcome);
        }
    }
}

TEST_F(AiAssistantServiceTest, ASilentServerAndABrokenConnectionHaveTheirSentences)
{
    // The answer is held back, so the call can end just by its own limit, 300 seconds on the
    // injected clock.
    FakeHttpAnswer silent = FakeHttpAnswer::json("{}");
    silent.held = true;
    wire.answer("POST", kArticle, silent);
    const qint64 before = clock.nowUtcMs();
    EXPECT_EQ(outcome(service.generateArticle(u"p"_s)),
        u"AI сервисінен жауап кешікті. Мәтінді қысқартып немесе сәлден кейін қайта көріңіз."_s);
    EXPECT_EQ(clock.nowUtcMs() - before, 300'000);

    wire.answer("POST", kArticle, FakeHttpAnswer::error(HttpError::Kind::Network));
    EXPECT_EQ(
        outcome(service.generateArticle(u"p"_s)), u"AI сервисіне қосылу мүмкін болмады. Интернетті тексеріңіз."_s);
}

} // namespace
} // namespace ai_assistant_service_test
