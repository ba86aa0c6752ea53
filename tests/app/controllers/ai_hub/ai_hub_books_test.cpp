/*
 * Checks how the hub controller handles AI book translations: merging and keying jobs, polling,
 * searching, starting a job and clearing the form. The fixture builds a hub over real services
 * whose HTTP clients answer from scripts, and puts a user straight into the state. A test scripts
 * answers on the wire, runs a hub coroutine against the fake clock, then reads the hub's state,
 * the collected notices and the recorded requests. An answer stays in force until the test
 * replaces it, so one script can serve a whole run of polls.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_books_test {
namespace {

const QString kJobs = u"/api/ai-assistant/book-translations"_s;
const QString kSearch = u"/api/ai-assistant/book-search"_s;

// Builds a job as the server would send it. A negative minute leaves "updatedAt" out altogether,
// and the zero is padded by hand, so 3 gives 2025-01-01T00:03:00Z. The minute has to stay below 60
// to form a valid time.
ordered_json job(const std::string &id, const std::string &status, const std::string &title, int minute = -1)
{
    ordered_json item {{"id", id}, {"status", status}, {"title", title}};
    if (minute >= 0)
        item["updatedAt"] = "2025-01-01T00:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z";
    return item;
}

FakeHttpAnswer jobsAnswer(std::vector<ordered_json> jobs)
{
    // Starting from an explicit array makes an empty vector come out as {"items":[]}. A
    // default-constructed value would come out as null instead.
    ordered_json list = ordered_json::array();
    for (ordered_json &item : jobs)
        list.push_back(std::move(item));
    return FakeHttpAnswer::json(QByteArray::fromStdString(ordered_json {{"items", list}}.dump()));
}

// The same kind of job as it looks inside the hub's state, for tests that skip the wire. An empty
// id or a negative minute leaves the field unset, which matters because keys and ordering depend
// on them.
AiBookTranslationJob localJob(const QString &id, const QString &status, const QString &title, int minute = -1)
{
    AiBookTranslationJob made;
    if (!id.isEmpty())
        made.id = id;
    made.status = status;
    made.sourceTitle = title;
    if (minute >= 0)
        made.updatedAt = QDateTime(QDate(2025, 1, 1), QTime(0, minute), Qt::UTC);
    return made;
}

// A signed-in hub whose book client talks to a scripted wire.
class AiHubBooksTest : public testing::Test, public SessionStandIn {
protected:
    AiHubBooksTest()
    {
        // The book service gets clients of its own, so requests counted on the wire are book
        // requests and never assistant ones. The hub and both services hold the user service by
        // plain pointer or reference, so hubUsers has to outlive them.
        auto services = std::make_shared<AiHubServices>();
        services->users = hubUsers.get();
        services->assistant
            = std::make_unique<AiAssistantService>(AiAssistantService::Context {{api, region, deviceIds, clock}},
                chainOver(std::make_unique<SharedHttpClient>(assistantWire)), *services->users);
        services->books = std::make_unique<AiBookTranslationService>(*services->users,
            AiBookTranslationService::Context {{api, region, deviceIds, clock}, &tokens},
            chainOver(std::make_unique<SharedHttpClient>(wire)), std::make_unique<SharedHttpClient>(catalogueWire));
        AiHubController::Dependencies deps;
        deps.clock = &clock;
        deps.services = services;
        deps.imageDownloads = &assistantWire;
        hub = std::make_unique<AiHubController>(std::move(deps));
        QObject::connect(hub.get(), &AiHubController::notice, hub.get(),
            [this](const QString &text, bool) { notices.append(text); });
        // The user is written into the state directly, with no sign-in exchange. Without one,
        // refreshBookJobs sends nothing and the tests below would see no traffic.
        hub->updateState([](AiHubState &state) {
            UserModel user;
            user.id = u"u1"_s;
            state.user = user;
        });
    }
    ~AiHubBooksTest() override
    {
        // The hub goes first, then the clock runs whatever is still waiting on it. This happens in
        // the destructor body because the wires, the clock and the notices list are all still
        // alive here.
        hub.reset();
        clock.runOut();
    }

    void run(QCoro::Task<> task) { runTask(clock, std::move(task)); }
    const AiHubState &state() const { return hub->state(); }
    QStringList titles() const
    {
        QStringList shown;
        // A job without a source title adds an empty string, so the list has one entry for each
        // job and its order can be compared directly.
        for (const AiBookTranslationJob &each : state().bookJobs)
            shown.append(each.sourceTitle.value_or(QString()));
        return shown;
    }

    // Declared before hubUsers because that member's initializer already uses it.
    FakeHttpClient userWire;
    // The owner's user service, which the hub borrows.
    std::unique_ptr<UserService> hubUsers = userServiceOver(userWire);
    FakeHttpClient assistantWire;
    FakeHttpClient wire;
    FakeHttpClient catalogueWire;
    std::unique_ptr<AiHubController> hub;
    QStringList notices;
};

TEST_F(AiHubBooksTest, MergingKeepsEveryShownJobAndOrdersByTime)
{
    hub->updateState([](AiHubState &state) {
        state.bookJobs
            = {localJob(u"a"_s, u"running"_s, u"Алғашқы"_s, 10), localJob(u"b"_s, u"queued"_s, u"Екінші"_s, 5)};
    });
    EXPECT_EQ(hub->mergeBookJobs({}), state().bookJobs) << "an empty answer changes nothing";

    // With no id, book id or title this job has no key, so the merge can't match it to anything
    // and drops it. That is why two shown and three fetched jobs give three: one replaces "b", one
    // is new and one is lost.
    AiBookTranslationJob keyless;
    keyless.status = u"done"_s;
    // Keys ignore case, so the fetched "B" replaces the shown "b". The result runs from newest to
    // oldest: minute 20, then 10, then 1.
    const QList<AiBookTranslationJob> merged = hub->mergeBookJobs(
        {localJob(u"B"_s, u"done"_s, u"Екінші жаңа"_s, 20), localJob(u"c"_s, u"queued"_s, u"Үшінші"_s, 1), keyless});
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].sourceTitle, u"Екінші жаңа"_s) << "the fetched job took the place of its key";
    EXPECT_EQ(merged[1].sourceTitle, u"Алғашқы"_s) << "a job the server stopped listing stays";
    EXPECT_EQ(merged[2].sourceTitle, u"Үшінші"_s);

    // Each row also carries a lower-ranked field, to show which one wins: the job id comes before
    // the translated book's id, and the translated title before the source title. Values are
    // trimmed and lowercased, so " Ab " becomes "job:ab". A job with none of them has no key.
    const struct {
        const char *name;
        AiBookTranslationJob job;
        std::optional<QString> key;
    } keys[] = {
        {"id", localJob(u" Ab "_s, u"queued"_s, u"t"_s), u"job:ab"_s},
        {"translatedBook",
            [] {
                AiBookTranslationJob j;
                j.translatedBookId = u"X"_s;
                j.sourceTitle = u"s"_s;
                return j;
            }(),
            u"book:x"_s},
        {"translatedTitleFirst",
            [] {
                AiBookTranslationJob j;
                j.translatedTitle = u"Т"_s;
                j.sourceTitle = u"s"_s;
                return j;
            }(),
            u"title:т"_s},
        {"none", AiBookTranslationJob {}, std::nullopt},
    };
    for (const auto &row : keys) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiHubController::bookJobKey(row.job), row.key);
    }
}

TEST_F(AiHubBooksTest, FinishedJobsAreAnnouncedOnceAndTheListSurvivesAnEmptyAnswer)
{
    // "completed" and "published" here and "done" below all count as finished, while "running"
    // gives no notice.
    wire.answer("GET", kJobs,
        jobsAnswer({job("1", "completed", "Абай жолы", 3), job("2", "published", "Көшпенділер", 2),
            job("3", "running", "Қан мен тер", 1)}));
    // Jobs already finished in the very first listing are announced too.
    run(hub->refreshBookJobs());
    EXPECT_EQ(notices, (QStringList {u"Дайын болды: Абай жолы"_s, u"Дайын болды: Көшпенділер"_s}));

    notices.clear();
    // Job 3 has moved from running to done and is announced. Job 1 is listed as completed again
    // and stays silent, because it was announced before.
    wire.answer("GET", kJobs, jobsAnswer({job("3", "done", "Қан мен тер", 4), job("1", "completed", "Абай жолы", 3)}));
    run(hub->refreshBookJobs());
    EXPECT_EQ(notices, (QStringList {u"Дайын болды: Қан мен тер"_s}));

    // Nothing is listed any more, yet all three jobs stay, ordered by their last known minutes 4,
    // 3 and 2.
    wire.answer("GET", kJobs, jobsAnswer({}));
    run(hub->refreshBookJobs(false));
    EXPECT_EQ(titles(), (QStringList {u"Қан мен тер"_s, u"Абай жолы"_s, u"Көшпенділер"_s}));
    EXPECT_FALSE(state().loadingBookJobs);
    EXPECT_FALSE(state().bookJobsError);
}

TEST_F(AiHubBooksTest, ARunningJobKeepsTheEightSecondPollAndNoneStopsIt)
{
    wire.answer("GET", kJobs, jobsAnswer({job("q", "queued", "Кезекте", 1)}));
    run(hub->refreshBookJobs());
    EXPECT_TRUE(hub->isPollingBookJobs());
    EXPECT_TRUE(state().bookJobsPolling);
    // Counts are compared with this baseline, so it doesn't matter how many requests the first
    // refresh made.
    const size_t before = wire.requests("GET", kJobs).size();
    // 7900 ms is just short of the eight-second period and the next 100 ms complete it. The zero
    // advance then lets work woken by the timer go on. Sixteen more seconds hold two further
    // periods, which makes three polls in all.
    clock.advance(7900ms);
    EXPECT_EQ(wire.requests("GET", kJobs).size(), before);
    clock.advance(100ms);
    clock.advance(0ms);
    EXPECT_EQ(wire.requests("GET", kJobs).size(), before + 1);
    clock.advance(16s);
    EXPECT_EQ(wire.requests("GET", kJobs).size(), before + 3) << "a queued job polls for as long as it is queued";

    // The poll at eight seconds learns that the job failed. No unfinished job is left, so that
    // request is the last one.
    wire.answer("GET", kJobs, jobsAnswer({job("q", "failed", "Кезекте", 2)}));
    clock.advance(8s);
    clock.advance(0ms);
    EXPECT_FALSE(hub->isPollingBookJobs());
    const size_t stopped = wire.requests("GET", kJobs).size();
    clock.advance(30s);
    EXPECT_EQ(wire.requests("GET", kJobs).size(), stopped);
    ASSERT_EQ(state().bookJobs.size(), 1);
    EXPECT_TRUE(state().bookJobs[0].isFailed()) << "a failed job stays in the list";

    hub->updateState([](AiHubState &state) { state.user.reset(); });
    run(hub->refreshBookJobs(false));
    EXPECT_EQ(wire.requests("GET", kJobs).size(), stopped) << "a guest refreshes nothing";
}

TEST_F(AiHubBooksTest, AJobTheListsLeaveOutIsPolledForTenMinutesMore)
{
    wire.answer("GET", kJobs, jobsAnswer({job("q", "running", "Кезекте", 1)}));
    run(hub->refreshBookJobs());
    ASSERT_TRUE(hub->isPollingBookJobs());
    // From now on the listing succeeds but doesn't name "q". After 9 minutes the poll still waits
    // for it, and after 9 + 2 = 11 minutes the ten-minute allowance has run out.
    wire.answer("GET", kJobs, jobsAnswer({job("other", "completed", "Абай жолы", 2)}));
    clock.advance(9min);
    EXPECT_TRUE(hub->isPollingBookJobs());
    clock.advance(2min);
    clock.advance(0ms);
    EXPECT_FALSE(hub->isPollingBookJobs());
    // "other" has the later time and comes first, so last() is the job that went missing. Its
    // status is still running, which shows that the poll ended because of the time limit and not
    // because of a change in the job.
    ASSERT_EQ(state().bookJobs.size(), 2);
    EXPECT_TRUE(state().bookJobs.last().isRunning()) << "still shown as last known";
}

TEST_F(AiHubBooksTest, AHubRefreshThatFindsNoUserStopsThePollAndClearsTheMode)
{
    wire.answer("GET", kJobs, jobsAnswer({job("q", "queued", "Кезекте", 1)}));
    run(hub->refreshBookWorkflowData());
    ASSERT_TRUE(hub->isPollingBookJobs());
    // No topics answer is scripted, yet the list must be filled at this point. Otherwise the check
    // after the hub refresh would pass without anything having been cleared.
    ASSERT_FALSE(state().bookTopics.isEmpty());

    // No user answer is scripted on userWire, and the refresh ends with the user gone. The poll
    // has to stop with it, since the next tick would otherwise ask for the jobs of nobody.
    run(hub->refreshHubData());
    EXPECT_FALSE(state().user);
    EXPECT_FALSE(hub->isPollingBookJobs());
    EXPECT_TRUE(state().bookJobs.isEmpty());
    EXPECT_TRUE(state().bookTopics.isEmpty());
    const size_t asked = wire.requests("GET", kJobs).size();
    clock.advance(30s);
    EXPECT_EQ(wire.requests("GET", kJobs).size(), asked);
}

TEST_F(AiHubBooksTest, SearchKeepsTheChosenBookByIdAndExplainsAnEmptyResult)
{
    // All inputs are still empty, so the search is refused with a hint before any request is made.
    run(hub->searchBooks());
    EXPECT_EQ(state().bookSearchError, u"Іздеу үшін атау, автор не тақырып жазыңыз"_s);
    EXPECT_TRUE(wire.requests().empty());

    // The arguments are the search text, the book typed by hand and the instructions, in that
    // order.
    hub->setBookInputs(u" Абай "_s, {}, {});
    wire.answer("GET", kSearch,
        FakeHttpAnswer::json(R"({"items":[{"id":"1","title":"Бірінші"},{"id":"2","title":"Екінші"}]})"));
    run(hub->searchBooks());
    ASSERT_TRUE(state().selectedBookResult);
    EXPECT_EQ(state().selectedBookResult->id, u"1"_s) << "a search leaves the first result chosen";
    // Choosing the second result makes the next check meaningful: the new answer lists id 2 second
    // again, so falling back to the first result would select "Үшінші" instead. The choice also
    // takes on the fresh title.
    hub->chooseBookResult(state().bookSearchResults[1]);
    wire.answer("GET", kSearch,
        FakeHttpAnswer::json(R"({"items":[{"id":"3","title":"Үшінші"},{"id":"2","title":"Екінші, жаңа"}]})"));
    run(hub->searchBooks());
    EXPECT_EQ(state().selectedBookResult->title, u"Екінші, жаңа"_s);
    EXPECT_FALSE(state().searchingBooks);

    // A 404 is treated as a search that found nothing. The results and the choice are both
    // cleared, and the message suggests typing the book by hand.
    wire.answer("GET", kSearch, FakeHttpAnswer::status(404));
    run(hub->searchBooks());
    EXPECT_TRUE(state().bookSearchResults.isEmpty());
    EXPECT_FALSE(state().selectedBookResult);
    EXPECT_EQ(state().bookSearchError, u"Сәйкес кітап табылмады. Қолмен жазыңыз да жіберіп көріңіз."_s);
}

TEST_F(AiHubBooksTest, StartChecksItsInputsThenPutsTheNewJobFirstBeforeTheRefreshEnds)
{
    // Both a book and acceptable instructions are missing here, and the error is about the length,
    // so the length is checked first.
    hub->updateState([](AiHubState &state) {
        AiAssistantCapability capability;
        capability.limits.textMaxCharacters = 500;
        state.capability = capability;
        state.bookInstructionsInput = QString(501, u'н');
    });
    run(hub->startBookTranslation());
    EXPECT_EQ(state().bookJobsError, u"Нұсқау көлемі 500 таңбадан аспауы керек"_s);
    // The raw text has 2 + 500 + 1 = 503 characters, but the limit applies to the trimmed 500. The
    // check passes and the missing book is reported next.
    hub->setBookInputs({}, {}, u"  "_s + QString(500, u'н') + u" "_s);
    run(hub->startBookTranslation());
    EXPECT_EQ(state().bookJobsError, u"Алдымен кітапты таңдаңыз не қолмен жазыңыз"_s);
    EXPECT_TRUE(wire.requests().empty());

    hub->updateState([](AiHubState &state) {
        state.bookJobs = {localJob(u"old"_s, u"done"_s, u"Ескі"_s, 1), localJob(u"new-1"_s, u"failed"_s, u"Бұрынғы"_s)};
        state.selectedBookTopic = AiBookTranslationTopic {u"history"_s, u"Тарих"_s};
    });
    hub->setBookInputs({}, u"Абай жолы"_s, QString(500, u'н'));
    // The acceptance has an empty body, so the new job's id can come only from the X-Job-Id
    // header. It matches the failed job already shown, which the new one must replace rather than
    // sit beside.
    FakeHttpAnswer accepted = FakeHttpAnswer::status(202, {}, {{"X-Job-Id", "new-1"}});
    wire.answer("POST", kJobs, accepted);
    // Holding the listing back freezes the hub between the accepted start and the end of its
    // refresh, where the new job must already be visible.
    FakeHttpAnswer held = jobsAnswer({});
    held.held = true;
    wire.answer("GET", kJobs, held);
    // The task is kept in a variable because it is still suspended on the held answer. It is run
    // to its end only after releaseHeld().
    QCoro::Task<> starting = hub->startBookTranslation();
    clock.advance(0ms);
    ASSERT_EQ(wire.heldCount(), 1) << "the refresh after the start is under way";
    ASSERT_EQ(state().bookJobs.size(), 2);
    EXPECT_EQ(state().bookJobs[0].id, u"new-1"_s);
    EXPECT_TRUE(state().bookJobs[0].isRunning());
    EXPECT_EQ(state().bookJobs[1].id, u"old"_s) << "the job of the same key went";
    EXPECT_EQ(notices, (QStringList {u"Кітап аудармасы кезекке жіберілді"_s}));
    EXPECT_TRUE(state().startingBookTranslation);
    EXPECT_TRUE(state().loadingBookJobs);
    wire.releaseHeld();
    run(std::move(starting));
    EXPECT_FALSE(state().startingBookTranslation);
    EXPECT_EQ(state().bookJobs[0].id, u"new-1"_s);
    EXPECT_EQ(state().bookRequestInput, u"Абай жолы"_s) << "the inputs stay";
    // The book title and the topic contain no "н", so the count covers the instructions alone and
    // shows that all 500 characters were sent.
    EXPECT_EQ(QString::fromUtf8(wire.requests("POST", kJobs)[0].body).count(u'н'), 500);
    EXPECT_TRUE(hub->isPollingBookJobs());

    wire.answer("POST", kJobs, FakeHttpAnswer::status(500));
    run(hub->startBookTranslation());
    EXPECT_EQ(state().bookJobsError,
        u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: Exception: HTTP 500"_s);
}

TEST_F(AiHubBooksTest, ClearingKeepsTheTopicAndTheJobs)
{
    // Topics may arrive as bare strings, in which case the string itself serves as the id.
    wire.answer("GET", u"/api/ai-assistant/book-topics"_s, FakeHttpAnswer::json(R"(["Тарих","Бизнес"])"));
    wire.answer("GET", kJobs, jobsAnswer({job("1", "running", "Абай жолы")}));
    run(hub->refreshBookWorkflowData(false));
    ASSERT_EQ(state().bookTopics.size(), 2);
    EXPECT_EQ(state().selectedBookTopic->id, u"Тарих"_s) << "loaded topics always leave one chosen";
    hub->chooseBookTopic(state().bookTopics[1]);
    hub->setBookInputs(u"Абай"_s, u"қолмен"_s, u"нұсқау"_s);
    // Fills the fields the form should lose, so that their emptiness afterwards proves something.
    // bookJobsError is set as well because it belongs to the job list and has to survive.
    hub->updateState([](AiHubState &state) {
        state.bookSearchResults = {AiBookSearchResult {u"1"_s, u"Абай"_s}};
        state.selectedBookResult = state.bookSearchResults.first();
        state.bookSearchError = u"e"_s;
        state.bookJobsError = u"jobs"_s;
    });
    hub->clearBookForm();
    EXPECT_TRUE(state().bookSearchInput.isEmpty());
    EXPECT_TRUE(state().bookRequestInput.isEmpty());
    EXPECT_TRUE(state().bookInstructionsInput.isEmpty());
    EXPECT_TRUE(state().bookSearchResults.isEmpty());
    EXPECT_FALSE(state().selectedBookResult);
    EXPECT_FALSE(state().bookSearchError);
    EXPECT_EQ(state().selectedBookTopic->id, u"Бизнес"_s);
    EXPECT_EQ(state().bookJobs.size(), 1);
    EXPECT_EQ(state().bookJobsError, u"jobs"_s);

    // "Бизнес" is second in the server's list, so a reload that fell back to the first topic would
    // show "Тарих".
    run(hub->refreshBookTopics(true));
    EXPECT_EQ(state().selectedBookTopic->id, u"Бизнес"_s) << "a refresh keeps the chosen topic by id";
}

} // namespace
} // namespace ai_hub_books_test
