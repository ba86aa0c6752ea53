#include "app/platform/http/qt_http_client.h"
#include "tests/support/network_task.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_content_fault.h"
#include "tools/stand_in/stand_in_misbehaviour.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

namespace {

const QByteArray kJob = R"({"jobId":"job-7","status":"completed","progress":40,"offsetMs":1200,)"
                        R"("items":[{"id":"a","url":"/uploads/a.mp3"}],"title":"Ән"})";

} // namespace

// Each fault in each of its forms, as the body carries it afterwards.
TEST(StandInContentFaults, EachFormSpoilsTheValuesItFits)
{
    const struct {
        const char *name;
        StandInContentFault fault;
        int variant;
        QByteArray has;
    } rows[] = {
        {"dotDot", StandInContentFault::hostileId, 0, R"("../../zelmora-escape")"},
        {"escapedDotDot", StandInContentFault::hostileId, 1, R"("%2e%2e%2f%2e%2e%2fzelmora-escape")"},
        {"slash", StandInContentFault::hostileId, 2, R"("x/zelmora-escape")"},
        {"nul", StandInContentFault::hostileId, 3, R"("zelmora-escape\u0000.json")"},
        {"long", StandInContentFault::hostileId, 4, "zelmora-escape" + QByteArray(9986, 'x') + '"'},
        {"askedInCapitals", StandInContentFault::otherId, 0, R"("jobId":"JOB-7")"},
        {"askedInBraces", StandInContentFault::otherId, 1, R"("jobId":"{job-7}")"},
        {"anotherJob", StandInContentFault::otherId, 2, R"("jobId":"job-8")"},
        {"negative", StandInContentFault::outOfRange, 0, R"("offsetMs":-1201)"},
        {"huge", StandInContentFault::outOfRange, 1, R"("offsetMs":1000000000000000000)"},
        {"nan", StandInContentFault::notANumber, 0, R"("offsetMs":NaN)"},
        {"infinity", StandInContentFault::notANumber, 1, R"("offsetMs":Infinity)"},
        {"capitals", StandInContentFault::statusCase, 0, R"("status":"COMPLETED")"},
        {"titleCase", StandInContentFault::statusCase, 1, R"("status":"Completed")"},
        {"mixedCase", StandInContentFault::statusCase, 2, R"("status":"cOmPlEtEd")"},
        {"numberAsText", StandInContentFault::swappedType, 0, R"("offsetMs":"1200")"},
        {"numberAsWord", StandInContentFault::swappedType, 1, R"("offsetMs":"бірнеше")"},
        {"textAsNumber", StandInContentFault::swappedType, 2, R"("title":12345)"},
        {"file", StandInContentFault::otherScheme, 0, R"("url":"file:///etc/zelmora-escape")"},
        {"javascript", StandInContentFault::otherScheme, 1, R"x("url":"javascript:alert('zelmora-escape')")x"},
        {"plainHttp", StandInContentFault::otherScheme, 4, R"("url":"http://api.zelmora.test/uploads/)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QByteArray> spoiled = StandInContentFaults::apply(row.fault, kJob, quint64(row.variant),
            QStringLiteral("/api/jobs/job-7"), StandInContentFaults::Reach::every);
        ASSERT_TRUE(spoiled);
        EXPECT_TRUE(spoiled->contains(row.has)) << spoiled->left(400).toStdString();
        // Reaching one value of those it fits, the fault leaves the rest of the answer as it was.
        const std::optional<QByteArray> once
            = StandInContentFaults::apply(row.fault, kJob, quint64(row.variant), QStringLiteral("/api/jobs/job-7"));
        ASSERT_TRUE(once);
        EXPECT_NE(*once, kJob);
        EXPECT_TRUE(once->contains(R"("items":[)")) << once->toStdString();
    }
}

// A list grows to 100,000 different items that keep the first one's shape; a body with nothing a fault fits, or no
// JSON at all, is left to the faults of delivery.
TEST(StandInContentFaults, ListsGrowAndBodiesWithoutAPlaceAreLeft)
{
    const std::optional<QByteArray> huge
        = StandInContentFaults::apply(StandInContentFault::hugeList, kJob, 0, {}, StandInContentFaults::Reach::every);
    ASSERT_TRUE(huge);
    const ordered_json root = ordered_json::parse(huge->toStdString());
    ASSERT_EQ(root["items"].size(), size_t(StandInContentFaults::kHugeListItems));
    EXPECT_EQ(root["items"][0]["id"], "a");
    EXPECT_EQ(root["items"][99'999]["id"], "a-99999");
    EXPECT_EQ(root["items"][99'999]["url"], "/uploads/a.mp3");
    EXPECT_LT(huge->size(), 40 * 1024 * 1024);

    EXPECT_FALSE(StandInContentFaults::apply(StandInContentFault::statusCase, R"({"title":"Ән"})", 0));
    EXPECT_FALSE(StandInContentFaults::apply(StandInContentFault::hugeList, R"({"items":[]})", 0));
    EXPECT_FALSE(StandInContentFaults::apply(StandInContentFault::hostileId, "\x89PNG\r\n", 0));
}

// Over the wire a content fault is a whole, sound answer whose bytes lie; the stand-in lists it by its kind. An
// answer that is no JSON meets a fault of its delivery in its place.
TEST(StandInContentFaults, TheStandInSendsThemAsWholeAnswers)
{
    BackendStandIn backEnd;
    backEnd.route("GET", QStringLiteral("/api/jobs/job-7"), StandInAnswer::json(kJob));
    StandInAnswer picture;
    picture.body = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0');
    picture.headers.set("Content-Type", "image/png");
    backEnd.route("GET", QStringLiteral("/uploads/a.png"), picture);
    backEnd.misbehave(StandInMisbehaviour(1, 3, StandInFaultKinds::content));
    HttpClientOptions options;
    options.idleTimeout = std::chrono::seconds(1); // a stall in place of the picture lasts 20 s
    QtHttpClient client(backEnd.clientOptions(options));
    const HttpResponse spoiled = runNetworkTask(client.get(backEnd.url(QStringLiteral("/api/jobs/job-7"))));
    EXPECT_EQ(spoiled.status, 200);
    EXPECT_NE(spoiled.body, kJob);
    ASSERT_EQ(backEnd.faults().size(), 1);
    const StandInContentFault sent
        = std::get<StandInContentFault>(StandInMisbehaviour(1, 3, StandInFaultKinds::content)
                                            .faultFor("GET", QStringLiteral("/api/jobs/job-7"), 0)
                                            ->kind);
    EXPECT_EQ(backEnd.faults().front(), StandInContentFaults::name(sent) + QStringLiteral(": GET /api/jobs/job-7"));

    try {
        const HttpResponse delivered = runNetworkTask(client.get(backEnd.url(QStringLiteral("/uploads/a.png"))));
        EXPECT_NE(delivered.body, picture.body);
    } catch (const HttpError &) {
        // a cut, a reset or a stall past the limit
    }
    ASSERT_EQ(backEnd.faults().size(), 2);
    for (int kind = 0; kind < StandInContentFaults::kFaultCount; ++kind)
        EXPECT_FALSE(backEnd.faults().back().startsWith(StandInContentFaults::name(StandInContentFault(kind))));
}
