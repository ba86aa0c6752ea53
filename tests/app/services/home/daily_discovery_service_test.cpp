#include "app/platform/http/qt_http_client.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/home/daily_discovery_service.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace daily_discovery_service_test {
namespace {

const QString kCapabilities = AiAssistantService::kCapabilitiesPath;
const QString kArticle = AiAssistantService::kArticlePath;
// Ends in the two texts that load() passes, "books" and "guest". If they drift apart, the record
// seeded in the once-a-day test is never read and that test no longer proves anything about old
// records.
const QString kRecord = u"discovery.daily.v1.books.guest"_s;

ApiSettings settingsFor(const BackendStandIn &standIn)
{
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    return settings;
}

// Numbered from 1, so candidates(16) equals the first sixteen of candidates(20).
QList<DailyDiscoveryCandidate> candidates(int n)
{
    QList<DailyDiscoveryCandidate> list;
    for (int i = 1; i <= n; ++i)
        list += DailyDiscoveryCandidate {.id = u"b%1"_s.arg(i), .title = u"Кітап %1"_s.arg(i)};
    return list;
}

// Encoded twice, because the assistant's answer is text that itself holds JSON: the outer object
// has a "content" string, and the cards are inside that string.
StandInAnswer cards(const ordered_json &cardList)
{
    const std::string inner = ordered_json {{"cards", cardList}}.dump();
    return StandInAnswer::json(QByteArray::fromStdString(ordered_json {{"content", inner}}.dump()));
}

// A base class rather than a member: bases are built in the order listed and before members, so
// the server already has its address when SessionStandIn is given the settings.
struct Server {
    BackendStandIn standIn;
};

class DailyDiscoveryServiceTest : public testing::Test, public Server, public SessionStandIn {
protected:
    DailyDiscoveryServiceTest()
        : SessionStandIn(settingsFor(standIn))
    {
        // Three asks left by default, so tests that say nothing about the quota are allowed to
        // ask.
        standIn.route(
            "GET", kCapabilities, StandInAnswer::json(R"({"isUnlimited":false,"usage":{"textRemainingToday":3}})"));
        fresh();
    }
    // A new service, as after a restart of the program.
    void fresh()
    {
        auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        // Kept before ownership moves into the chain, since load() must still see the open
        // requests. Each call to fresh() points it at the new client.
        m_wire = wire.get();
        auto assistant = std::make_shared<AiAssistantService>(
            AiAssistantService::Context {{api, region, deviceIds, clock}}, chainOver(std::move(wire)), *users);
        service = std::make_unique<DailyDiscoveryService>(preferences, assistant);
    }
    DailyDiscoveryCopy load(const QList<DailyDiscoveryCandidate> &list, const QDateTime &time)
    {
        RunTaskOptions options;
        // Replies arrive over a real connection, which the fake clock does not drive, so runTask
        // has to be told while a request is still open.
        options.outsideWorkPending = [this] { return m_wire->activeRequestCount() > 0; };
        return runTask(clock, service->load(list, time, u"guest"_s, u"books"_s), options);
    }
    // Counted on the server, which survives fresh(), so the number covers the whole test and not
    // just the current service.
    std::size_t asks() const { return standIn.requests("POST", kArticle).size(); }

    const QDateTime today {QDate(2025, 3, 5), QTime(10, 0)};
    // Separate from the assistant's client, so its requests do not count as open ones in load().
    // It must be declared before the users built on it.
    QtHttpClient userWire {standIn.clientOptions()};
    std::unique_ptr<UserService> users = userServiceOver(userWire);
    std::unique_ptr<DailyDiscoveryService> service;

private:
    QtHttpClient *m_wire = nullptr;
};

TEST_F(DailyDiscoveryServiceTest, SendsTheFirstSixteenCandidatesAndAcceptsReasonsForAllOfThem)
{
    // Four cases: b1 is plain, b20 was offered but lies beyond the sixteen in the prompt and is
    // still accepted, x was never offered, and the reason for b2 is a number. The last two are
    // dropped.
    standIn.route("POST", kArticle,
        cards({{{"id", "b1"}, {"reason", "Бірінші"}}, {{"id", "b20"}, {"reason", "Соңғы"}},
            {{"id", "x"}, {"reason", "Ұсынылмаған"}}, {{"id", "b2"}, {"reason", 5}}}));
    const DailyDiscoveryCopy copy = load(candidates(20), today);
    EXPECT_EQ(copy.reasons, (QMap<QString, QString> {{u"b1"_s, u"Бірінші"_s}, {u"b20"_s, u"Соңғы"_s}}));

    const std::vector<StandInRequest> sent = standIn.requests("POST", kArticle);
    ASSERT_EQ(sent.size(), 1u);
    const QString expectedPrompt = DailyDiscoveryService::prompt(candidates(16));
    EXPECT_EQ(sent[0].body, QByteArray::fromStdString(ordered_json {{"prompt", expectedPrompt}}.dump()));
    EXPECT_TRUE(expectedPrompt.startsWith(u"Төмендегі каталогтан күннің оқу ұсыныс карточкаларына"_s));
    EXPECT_TRUE(expectedPrompt.endsWith(u"{\"id\":\"b16\",\"title\":\"Кітап 16\"}]"_s));
    EXPECT_TRUE(
        expectedPrompt.contains(u"Тек JSON қайтар: {\"cards\":[{\"id\":\"...\",\"reason\":\"...\"}]}. Каталог: ["_s));
    EXPECT_TRUE(sent[0].headers.value("X-Device-ID").has_value());
    EXPECT_FALSE(sent[0].headers.value("Authorization").has_value()) << "no bearer when signed out";
}

TEST_F(DailyDiscoveryServiceTest, RepliesAreUnfencedCutAndCleaned)
{
    const QSet<QString> ids {u"a"_s, u"b"_s, u"c"_s};
    const QString longReason(250, u'ә');
    // A reply in a code fence. The reason for a loses its tags and the trailing space, the 250
    // characters of b are cut to 180, and c has nothing left once its tags are gone.
    const QString reply
        = u"```json\n{\"cards\":[{\"id\":\"a\",\"reason\":\"<b>Жақсы</b> кітап \"},"
          u"{\"id\":\"b\",\"reason\":\"%1\"},{\"id\":\"c\",\"reason\":\"<i> </i> <br/>\"}]}\n```"_s.arg(longReason);
    const QMap<QString, QString> reasons = DailyDiscoveryService::decodeReply(reply, ids);
    EXPECT_EQ(reasons.value(u"a"_s), u"Жақсы кітап"_s);
    EXPECT_EQ(reasons.value(u"b"_s), longReason.left(180));
    EXPECT_FALSE(reasons.contains(u"c"_s)) << "a reason of tags only is dropped";
    EXPECT_TRUE(DailyDiscoveryService::decodeReply(u"not json"_s, ids).isEmpty());

    // The tags go before the cut: 400 letters become exactly 300. Cutting first would spend three
    // of the 300 places on the opening tag and leave 297 letters.
    const DailyDiscoveryCandidate candidate {
        .id = u"x"_s, .title = u"T"_s, .author = u"A"_s, .description = u"<p>"_s + QString(400, u'с') + u"</p>"_s};
    EXPECT_EQ(candidate.toJson().dump(),
        ordered_json({{"id", "x"}, {"title", "T"}, {"author", "A"}, {"description", QString(300, u'с')}}).dump());
    // A missing author, or a description that is empty after cleaning, leaves its key out
    // altogether.
    EXPECT_EQ(DailyDiscoveryCandidate({.id = u"y"_s, .title = u"T"_s, .description = u"<br>"_s}).toJson().dump(),
        R"({"id":"y","title":"T"})");
}

TEST_F(DailyDiscoveryServiceTest, AsksAtMostOnceADay)
{
    standIn.route("POST", kArticle, cards({{{"id", "b1"}, {"reason", "Бүгін"}}}));
    // Stored for 4 March while the test loads for 5 March, so its reason must not be used.
    runTask(clock, preferences->setString(kRecord, uR"({"day":"2025-3-4","reasons":{"b1":"Кеше"}})"_s));
    EXPECT_EQ(load(candidates(2), today).reasons.value(u"b1"_s), u"Бүгін"_s) << "yesterday's record asks again";
    EXPECT_EQ(asks(), 1u);
    fresh();
    EXPECT_EQ(load(candidates(2), today).reasons.value(u"b1"_s), u"Бүгін"_s) << "after a restart: stored reasons";
    // An hour later with a shorter list is still the same day, so the stored reason is served
    // without a new ask.
    EXPECT_EQ(load(candidates(1), today.addSecs(3600)).reasons.size(), 1);
    EXPECT_EQ(asks(), 1u);
}

TEST_F(DailyDiscoveryServiceTest, NoQuotaOrAFailedAskGivesTheEmptyCopyForTheDay)
{
    standIn.route(
        "GET", kCapabilities, StandInAnswer::json(R"({"isUnlimited":false,"usage":{"textRemainingToday":0}})"));
    EXPECT_FALSE(load(candidates(2), today).hasAny());
    EXPECT_EQ(asks(), 0u);

    standIn.route(
        "GET", kCapabilities, StandInAnswer::json(R"({"isUnlimited":true,"usage":{"textRemainingToday":0}})"));
    standIn.route("POST", kArticle, StandInAnswer::json("{}", 500));
    // A new date, so that nothing from the first half of the test can decide the result.
    const QDateTime tomorrow = today.addDays(1);
    EXPECT_EQ(load(candidates(2), tomorrow), DailyDiscoveryCopy::empty());
    EXPECT_EQ(asks(), 1u) << "unlimited asks despite a zero count";
    // Only the stored record can now prevent a second ask, which shows that a failed ask is
    // remembered as well.
    fresh();
    EXPECT_FALSE(load(candidates(2), tomorrow).hasAny());
    EXPECT_EQ(asks(), 1u) << "no second ask that day";
}

TEST_F(DailyDiscoveryServiceTest, TheBearerGoesOnlyWithASession)
{
    signIn();
    // The reply brings no reasons; only the headers of the request matter here.
    standIn.route("POST", kArticle, cards({}));
    load(candidates(1), today);
    const std::vector<StandInRequest> sent = standIn.requests("POST", kArticle);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].headers.value("Authorization").value_or(QByteArray()).startsWith("Bearer "));
}

} // namespace
} // namespace daily_discovery_service_test
