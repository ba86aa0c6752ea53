/*
 * Starts image jobs over a fake wire and checks both directions: the multipart form and headers
 * that go out, and the result or single sentence made from what comes back. The user service talks
 * over a wire of its own, so the requests counted on the job wire are image jobs alone. Signing in
 * is left to each test, since it decides whether a token is sent.
 */
#include "app/services/ai_hub/ai_image_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ai_image_service_test {
namespace {

const QString kImageJobs = u"/api/ai-assistant/image-jobs"_s;

class AiImageServiceTest : public testing::Test, public SessionStandIn {
protected:
    // The wires and the user service are declared before the image service, which is built from
    // them. SharedHttpClient passes calls to the fixture's own wire, so a test can set answers and
    // read requests after the service has taken its client.
    AiImageServiceTest()
        : users(userServiceOver(userWire))
        , service(*users, AiImageService::Context {{api, region, deviceIds, clock}},
              chainOver(std::make_unique<SharedHttpClient>(wire)))
    {
    }

    // The failure's sentence, or "ok".
    QString outcome(QList<AiImageSourceAsset> assets = {})
    {
        try {
            runTask(clock, service.startImageJob(1024, u"Дала"_s, std::move(assets)));
            return u"ok"_s;
        } catch (const UserError &error) {
            return error.message();
        }
    }

    QByteArray lastBody() const { return wire.requests().back().body; }

    FakeHttpClient userWire;
    FakeHttpClient wire;
    std::unique_ptr<UserService> users;
    AiImageService service;
};

TEST_F(AiImageServiceTest, SendsThePromptTheSizeAndTheReferenceImages)
{
    signIn();
    wire.answer("POST", kImageJobs,
        FakeHttpAnswer::json(R"({"job":{"id":"i1","operationType":"image"},"quota":{"tier":"pro"}})"));
    const AiAssistantTextJobStartResult result
        = runTask(clock, service.startImageJob(1024, u"Дала"_s, {{"jpeg-bytes", u"a.jpg"_s}}));
    EXPECT_EQ(result.job.id, u"i1"_s);
    EXPECT_TRUE(result.job.isImage());
    ASSERT_TRUE(result.quota);
    EXPECT_EQ(result.quota->tier, u"pro"_s);

    const HttpRequest sent = wire.requests().back();
    // Compared by its start because the form's boundary follows the media type.
    EXPECT_TRUE(sent.headers.value("Content-Type").value_or("").startsWith("multipart/form-data"));
    EXPECT_TRUE(sent.headers.value("Authorization").value_or("").startsWith("Bearer "));
    EXPECT_EQ(sent.headers.value("X-Device-ID"), runTask(clock, deviceIds.getDeviceId()).toUtf8());
    EXPECT_EQ(sent.headers.value("Accept"), "application/json");
    // A blank line ends a part's headers, so matching across it ties the value to its field name.
    EXPECT_TRUE(sent.body.contains("name=\"prompt\"\r\n\r\n" + u"Дала"_s.toUtf8()));
    EXPECT_TRUE(sent.body.contains("name=\"maxDimensionPx\"\r\n\r\n1024"));
    // The asset was given no media type, so the part carries image/jpeg by default.
    EXPECT_TRUE(sent.body.contains("name=\"sourceImage\"; filename=\"a.jpg\"\r\nContent-Type: image/jpeg"));
    EXPECT_TRUE(sent.body.contains("jpeg-bytes"));

    // One image travels as sourceImage, two or more as sourceImages. An image without bytes is
    // left out, yet the field name follows the number given: two assets with one empty send a
    // single part, still named sourceImages.
    const struct {
        const char *name;
        QList<AiImageSourceAsset> assets;
        qsizetype singles;
        qsizetype several;
    } rows[] = {
        {"none", {}, 0, 0},
        {"twoOneEmpty", {{"x", u"a.jpg"_s}, {{}, u"b.jpg"_s}}, 0, 1},
        {"three", {{"x", u"a.jpg"_s}, {"y", u"b.jpg"_s}, {"z", u"c.jpg"_s}}, 0, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome(row.assets), u"ok"_s);
        // The closing quote in the pattern keeps sourceImages from being counted here.
        EXPECT_EQ(lastBody().count("name=\"sourceImage\""), row.singles);
        EXPECT_EQ(lastBody().count("name=\"sourceImages\""), row.several);
        EXPECT_EQ(lastBody().count("filename="), row.several);
    }
}

TEST_F(AiImageServiceTest, ARefusedOrUnclearAnswerReadsAsOneSentence)
{
    // The sentence is the trimmed "message", then "error", then the body as it stands. A blank
    // body gives a general sentence with the status code, and a body showing a server path is
    // replaced. A 200 without a readable job is a failure too.
    const struct {
        const char *name;
        FakeHttpAnswer answer;
        QString message;
    } rows[] = {
        {"emptyGateway", FakeHttpAnswer::status(502, " "), u"Сурет генерациясы сәтсіз аяқталды (502)"_s},
        {"plainTooLarge", FakeHttpAnswer::status(413, "Сурет тым үлкен"), u"Сурет тым үлкен"_s},
        {"messageFirst", FakeHttpAnswer::json(R"({"error":"e","message":" Лимит бітті "})", 429), u"Лимит бітті"_s},
        {"errorThenBody", FakeHttpAnswer::json(R"({"error":" ","code":7})", 400), uR"({"error":" ","code":7})"_s},
        {"serverPathHidden", FakeHttpAnswer::status(500, "at /srv/app/image.py"),
            u"Сурет сервисі уақытша қолжетімсіз."_s},
        {"noJob", FakeHttpAnswer::json(R"({"quota":{}})"), u"Сурет міндеті түсініксіз жауап қайтарды"_s},
        {"notJson", FakeHttpAnswer::status(200, "ok"), u"Сурет міндеті түсініксіз жауап қайтарды"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        wire.answer("POST", kImageJobs, row.answer);
        EXPECT_EQ(outcome(), row.message);
    }
    EXPECT_FALSE(wire.requests().back().headers.value("Authorization")) << "no local user, no token";
    // Seven rows give seven requests, so even the 502 and the 429 are sent once.
    EXPECT_EQ(wire.requests().size(), std::size(rows)) << "nothing is repeated";
}

} // namespace
} // namespace ai_image_service_test
