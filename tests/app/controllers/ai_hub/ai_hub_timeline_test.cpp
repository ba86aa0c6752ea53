/*
 * Checks how the hub controller turns its stored state into a chat timeline and into the labels
 * shown beside it. The fixture builds a controller on a fake clock with default-constructed
 * services. Tests write jobs and local turns straight into the state through updateState and read
 * the merged result back from chatTurns. Day, time, status and progress texts come from static
 * functions, so those tests pass their inputs in directly.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ai_hub_timeline_test {
namespace {

// Leaving out `created` gives a job with no creation time, the case in which ordering and date
// labels need a fallback.
AiAssistantTextJob job(const QString &id, const QString &type, const QString &status, int progress,
    std::optional<QDateTime> created = std::nullopt)
{
    AiAssistantTextJob made;
    made.id = id;
    made.operationType = type;
    made.status = status;
    made.progress = progress;
    made.createdAtUtc = created;
    return made;
}

// Day of March 2025 in the machine's own time zone, so the expected labels hold wherever the tests
// run.
QDateTime local(int day, int hour, int minute)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime);
}

class AiHubTimelineTest : public testing::Test {
protected:
    AiHubTimelineTest()
    {
        AiHubController::Dependencies deps;
        deps.clock = &clock;
        deps.services = std::make_shared<AiHubServices>();
        hub = std::make_unique<AiHubController>(std::move(deps));
    }

    QStringList ids() const
    {
        QStringList shown;
        for (const AiChatTurn &turn : hub->chatTurns())
            shown << turn.id;
        return shown;
    }

    // Declared before `hub`, which is given a pointer to it: members are destroyed in reverse
    // order, so the clock outlives the controller.
    FakeClock clock;
    std::unique_ptr<AiHubController> hub;
};

TEST_F(AiHubTimelineTest, TurnsRunOldestFirstUntimedFirstAndEqualTimesById)
{
    EXPECT_TRUE(hub->chatTurns().isEmpty());
    const QDateTime noon = local(5, 12, 0);
    hub->updateState([&](AiHubState &state) {
        // "b" and "a" share noon but sit in different lists, with "b" in the list filled first, so
        // only a tie-break by id puts "a" ahead.
        state.articleJobs = {job(u"b"_s, u"article"_s, u"completed"_s, 100, noon)};
        state.translationJobs = {job(u"a"_s, u"translate"_s, u"completed"_s, 100, noon),
            job(u"untimed"_s, u"translate"_s, u"failed"_s, 0)};
        state.imageJobs = {job(u"late"_s, u"image"_s, u"queued"_s, 0, noon.addSecs(60))};
        state.localTurns = {{.id = u"local-1"_s, .kind = u"script"_s, .prompt = u"сәлем"_s,
            .createdAt = noon.addSecs(-60), .reply = u"script output"_s}};
    });
    // By time: none, 11:59, 12:00, 12:00, 12:01.
    EXPECT_EQ(ids(), (QStringList {u"untimed"_s, u"local-1"_s, u"a"_s, u"b"_s, u"late"_s}));
    EXPECT_EQ(AiHubController::chatDate(hub->chatTurns().first().createdAt, noon), u"Бұрынғы нәтижелер"_s);
}

TEST_F(AiHubTimelineTest, AJobStartedHereKeepsItsPromptAndAFetchedOneHasNone)
{
    const QDateTime sent = local(5, 9, 0);
    hub->updateState([&](AiHubState &state) {
        // "mine" has no creation time of its own. Its entry in promptTurnsByJobId supplies
        // 09:00:05, which places it after "fetched" at 09:00:00. The turn keeps the job's id, not
        // the stored "local-9".
        state.articleJobs = {job(u"mine"_s, u"article"_s, u"processing"_s, 30),
            job(u"fetched"_s, u"article"_s, u"completed"_s, 100, sent)};
        state.promptTurnsByJobId.insert(u"mine"_s,
            {.id = u"local-9"_s, .kind = u"article"_s, .prompt = u"Абай туралы"_s, .createdAt = sent.addSecs(5)});
    });
    const QList<AiChatTurn> turns = hub->chatTurns();
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[0].id, u"fetched"_s);
    EXPECT_FALSE(turns[0].prompt);
    EXPECT_EQ(turns[1].id, u"mine"_s);
    EXPECT_EQ(turns[1].prompt, u"Абай туралы"_s);
    // No job time: the stored turn's.
    EXPECT_EQ(turns[1].createdAt, sent.addSecs(5));
}

TEST_F(AiHubTimelineTest, DayLabelsFollowTheLocalCalendar)
{
    // Half past midnight: 23:50 on the 6th is only 40 minutes back yet counts as yesterday, so the
    // label compares calendar days, not elapsed hours.
    const QDateTime now = local(7, 0, 30);
    struct Case {
        std::optional<QDateTime> time;
        QString label;
    };
    const QList<Case> cases {
        {local(6, 23, 50), u"Кеше"_s},
        {local(7, 0, 10), u"Бүгін"_s},
        {local(5, 10, 0), u"5.03.2025"_s},
        {std::nullopt, u"Бұрынғы нәтижелер"_s},
    };
    for (const Case &given : cases)
        EXPECT_EQ(AiHubController::chatDate(given.time, now), given.label);
    EXPECT_EQ(AiHubController::chatTime(local(5, 9, 5)), u"09:05"_s);
    EXPECT_EQ(AiHubController::chatTime(std::nullopt), QString());
}

TEST_F(AiHubTimelineTest, StatusSentencesAndProgressBars)
{
    struct Case {
        AiAssistantTextJob job;
        QString sentence;
        double bar;
    };
    // While queued or processing, the bar is progress / 100 held between 0.04 and 0.96, so 0 still
    // shows a sliver and 100 does not look finished. Completed, failed and unknown statuses fill
    // the bar whatever the progress says. An unknown status is shown verbatim as its own sentence.
    const QList<Case> cases {
        {job(u"1"_s, u"article"_s, u"processing"_s, 0), u"Мақала жазылып жатыр"_s, 0.04},
        {job(u"2"_s, u"image"_s, u"processing"_s, 100), u"Сурет жасалып жатыр"_s, 0.96},
        {job(u"3"_s, u"translate"_s, u"queued"_s, 50), u"Кезекте тұр"_s, 0.5},
        {job(u"4"_s, u"translate"_s, u"completed"_s, 10), u"Аударма дайын"_s, 1.0},
        {job(u"5"_s, u"image"_s, u"failed"_s, 10), u"Сурет сәтсіз"_s, 1.0},
        {job(u"6"_s, u"article"_s, u"Paused"_s, 10), u"Paused"_s, 1.0},
    };
    for (const Case &given : cases) {
        SCOPED_TRACE(given.job.id.toStdString());
        EXPECT_EQ(AiHubController::describeAssistantJobStatus(given.job), given.sentence);
        EXPECT_DOUBLE_EQ(AiHubController::assistantJobProgress(given.job), given.bar);
    }
}

} // namespace
} // namespace ai_hub_timeline_test
