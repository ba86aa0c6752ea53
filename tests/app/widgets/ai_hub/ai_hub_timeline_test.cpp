/*
 * Feeds jobs and local turns into a hub state and checks what the timeline builds from them: day
 * labels, pages of turns, message bodies, menus, copy buttons and pictures. The hub is never
 * started; a state update is the only input, and the timeline follows it. Part of the building is
 * queued, so tests advance the fake clock by zero to let it happen, and lookups first flush
 * deferred deletes to skip replaced widgets. The last test stands outside the fixture because it
 * needs a picture loader with scripted HTTP answers.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/ai_hub/ai_hub_timeline.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_timeline_widget_test {
namespace {

AiAssistantTextJob job(const QString &id, const QString &type, const QString &status, int progress,
    std::optional<QString> result = std::nullopt)
{
    AiAssistantTextJob made;
    made.id = id;
    made.operationType = type;
    made.status = status;
    made.progress = progress;
    made.resultText = result;
    // Ten minutes before the fake clock's default start, so a job lies in the past unless a test
    // sets its own time.
    made.createdAtUtc = QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs).addSecs(-600);
    return made;
}

class AiHubTimelineWidgetTest : public testing::Test {
protected:
    AiHubTimelineWidgetTest()
    {
        AiHubController::Dependencies deps;
        deps.clock = &clock;
        deps.services = std::make_shared<AiHubServices>();
        hub = std::make_unique<AiHubController>(std::move(deps));
        // No picture loader is given here, so in these tests image turns are checked for their
        // structure only.
        timeline = std::make_unique<AiHubTimeline>(*hub, nullptr);
    }
    // The timeline refers to the hub, so it goes first; the clock, which the hub points to, is
    // used last.
    ~AiHubTimelineWidgetTest() override
    {
        timeline.reset();
        hub.reset();
        clock.runOut();
    }

    // The live (not yet deleted) children named so.
    template<typename T = QWidget>
    QList<T *> live(const QString &name) const
    {
        // A widget given to deleteLater() remains a child until this event is delivered, so
        // without the flush a replaced turn would still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return timeline->findChildren<T *>(name);
    }
    // Null means that no widget is built for that id at present, which is how the paging test
    // tells built turns from the rest.
    QWidget *turn(const QString &id) const
    {
        const QList<QWidget *> found = live(u"ai-chat-turn-"_s + id);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Replaces both lists as a whole: leaving out the image argument empties the image jobs.
    void jobs(QList<AiAssistantTextJob> article, QList<AiAssistantTextJob> image = {})
    {
        hub->updateState([&](AiHubState &state) {
            state.articleJobs = article;
            state.imageJobs = image;
        });
    }

    // Queued builds and the layouts they cause.
    void settle()
    {
        // A build that runs may queue a further step for the same moment, so zero time is advanced
        // several times over.
        for (int round = 0; round < 4; ++round)
            clock.advance(0ms);
    }

    FakeClock clock;
    std::unique_ptr<AiHubController> hub;
    std::unique_ptr<AiHubTimeline> timeline;
};

TEST_F(AiHubTimelineWidgetTest, NoTurnsShowsTheWelcomeOnlyAndItsChipsChooseTheMode)
{
    EXPECT_EQ(live(u"ai-chat-welcome"_s).size(), 1);
    EXPECT_TRUE(live(u"ai-chat-day"_s).isEmpty());
    // Starts from the book mode, so the chip has to set the mode itself and the result is not
    // simply the default.
    hub->updateState([](AiHubState &state) { state.textMode = AiTextMode::Books; });
    live<QAbstractButton>(u"ai-chat-welcome-translate"_s).first()->click();
    EXPECT_EQ(hub->state().modeKey(), u"translate"_s);
}

TEST_F(AiHubTimelineWidgetTest, DayLabelsAppearWhereTheDayChangesByTheHubsClock)
{
    // Half past midnight on the hub's clock, whatever the wall clock says.
    clock.setNowUtcMs(QDateTime(QDate(2026, 3, 10), QTime(0, 30)).toMSecsSinceEpoch());
    AiAssistantTextJob old = job(u"old"_s, u"article"_s, u"completed"_s, 100, u"a"_s);
    // The times are written in local time and stored as UTC, so the test holds in any time zone as
    // long as labels go by the local date.
    old.createdAtUtc = QDateTime(QDate(2025, 3, 5), QTime(10, 0)).toUTC();
    AiAssistantTextJob lateYesterday = job(u"y"_s, u"article"_s, u"completed"_s, 100, u"b"_s);
    // Only twenty minutes lie between 23:50 and 00:10, yet they fall on two dates, so this turn
    // gets its own label.
    lateYesterday.createdAtUtc = QDateTime(QDate(2026, 3, 9), QTime(23, 50)).toUTC();
    AiAssistantTextJob earlyToday = job(u"t1"_s, u"article"_s, u"completed"_s, 100, u"c"_s);
    earlyToday.createdAtUtc = QDateTime(QDate(2026, 3, 10), QTime(0, 10)).toUTC();
    AiAssistantTextJob sameDay = job(u"t2"_s, u"article"_s, u"completed"_s, 100, u"d"_s);
    // One minute after the turn before it and on the same date, so it must not bring a second
    // "today" label.
    sameDay.createdAtUtc = earlyToday.createdAtUtc->addSecs(60);
    jobs({old, lateYesterday, earlyToday, sameDay});
    QStringList days;
    for (QWidget *label : live(u"ai-chat-day"_s))
        days << label->property("day").toString();
    // Four turns give three labels: a full date for the older year, then yesterday and today.
    EXPECT_EQ(days, (QStringList {u"5.03.2025"_s, u"Кеше"_s, u"Бүгін"_s}));
}

TEST_F(AiHubTimelineWidgetTest, TheListStartsAtTheNewestTurnAndBuildsOlderOnesAsTheViewNearsTheTop)
{
    QList<AiAssistantTextJob> many;
    const QDateTime start = clock.nowUtc().addDays(-1);
    // One job per minute from j00 to j44, so the number in the id is also the order in time and
    // j44 is the newest.
    for (int i = 0; i < 45; ++i) {
        AiAssistantTextJob made
            = job(u"j%1"_s.arg(i, 2, 10, QChar(u'0')), u"article"_s, u"completed"_s, 100, u"Жауап %1"_s.arg(i));
        made.createdAtUtc = start.addSecs(60 * i);
        many << made;
    }
    jobs(many);
    timeline->resize(420, 500);
    timeline->show();
    settle();

    // The newest page only, the view at the newest turn, no welcome yet.
    EXPECT_EQ(timeline->builtTurnCount(), AiHubTimeline::kPageSize);
    EXPECT_TRUE(turn(u"j44"_s));
    // With 45 turns, j24 being absent means that the first page reaches back no further than j25,
    // that is, 20 turns at most.
    EXPECT_FALSE(turn(u"j24"_s));
    // The offset counts from the newest end: 0 is the bottom of the list, whereas the scroll bar's
    // own 0 is the top.
    EXPECT_EQ(timeline->scrollOffset(), 0);
    // The welcome belongs above the oldest turn, so it stays hidden until all turns are built.
    EXPECT_FALSE(live(u"ai-chat-welcome"_s).first()->isVisible());

    // Near the top the next page is built above, and the view keeps its place.
    QScrollBar *bar = timeline->scrollArea()->verticalScrollBar();
    bar->setValue(0);
    // Taken at the top and before the next page is built. Turns added above raise the bar's value
    // but not the distance to the newest end, which is why this number must stay the same.
    const int offset = timeline->scrollOffset();
    settle();
    EXPECT_EQ(timeline->builtTurnCount(), 2 * AiHubTimeline::kPageSize);
    EXPECT_TRUE(turn(u"j24"_s));
    EXPECT_EQ(timeline->scrollOffset(), offset);
    bar->setValue(0);
    settle();
    // The last page is a partial one, so the count stops at 45 and not at three full pages.
    EXPECT_EQ(timeline->builtTurnCount(), 45);
    EXPECT_TRUE(live(u"ai-chat-welcome"_s).first()->isVisible());

    // A turn that arrives is built below without dropping the older ones; a new day label only where the day
    // changes.
    QPointer<QWidget> oldest = turn(u"j00"_s);
    AiAssistantTextJob newest = job(u"j45"_s, u"article"_s, u"processing"_s, 10);
    newest.createdAtUtc = clock.nowUtc();
    many << newest;
    jobs(many);
    // 45 turns already built plus the new one: an update does not cut the list back to its first
    // page.
    EXPECT_EQ(timeline->builtTurnCount(), 46);
    // A QPointer turns null by itself when its widget is destroyed, so it would read as false had
    // the oldest turn been deleted and built again.
    EXPECT_TRUE(oldest) << "an unchanged turn keeps its widget";
    // Reduced motion makes the jump independent of an animation's running time. The switch is
    // static and shared by the whole process, so it is turned off again for the tests that follow.
    ReduceMotion::setEnabled(true);
    timeline->scrollToLatest();
    settle();
    ReduceMotion::setEnabled(false);
    EXPECT_EQ(timeline->scrollOffset(), 0);
}

TEST_F(AiHubTimelineWidgetTest, BodiesFollowTheJobsState)
{
    // Progress 0 on purpose, to reach the smallest value that the bar shows.
    AiAssistantTextJob processing = job(u"p"_s, u"article"_s, u"processing"_s, 0);
    AiAssistantTextJob doneEmpty = job(u"e"_s, u"article"_s, u"completed"_s, 100);
    AiAssistantTextJob arabic = job(u"ar"_s, u"translate"_s, u"completed"_s, 100, u"مرحبا بالعالم"_s);
    AiAssistantTextJob image = job(u"img"_s, u"image"_s, u"completed"_s, 100);
    image.imageUrl = u"https://cdn.example/p.png"_s;
    hub->updateState([&](AiHubState &state) {
        state.articleJobs = {processing, doneEmpty};
        state.translationJobs = {arabic};
        state.imageJobs = {image};
        // The prompt is tied to the job by the job's id. Only "p" has such an entry, so the
        // finished job "e" below shows no prompt bubble.
        state.promptTurnsByJobId.insert(u"p"_s, {.id = u"local-1"_s, .kind = u"article"_s, .prompt = u"Абай"_s});
    });

    // Started here: the prompt bubble; the bar starts at 4 %; refresh only in its menu.
    auto *running = turn(u"p"_s);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->findChildren<QLabel *>(u"ai-chat-output"_s).first()->text(), u"Абай"_s);
    // 40 stands for 4 %, so the bar counts in tenths of a percent.
    EXPECT_EQ(running->findChild<QProgressBar *>(u"ai-chat-turn-progress"_s)->value(), 40);
    QMenu *menu = running->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    // One entry while the job runs; the finished job below has two.
    EXPECT_EQ(menu->actions().size(), 1);
    EXPECT_FALSE(running->findChild<QToolButton *>(u"ai-chat-copy-p"_s));

    // Done without a result: the status sentence, copy present but disabled; fetched: no prompt bubble.
    auto *empty = turn(u"e"_s);
    EXPECT_EQ(empty->findChild<ZazeText *>(u"ai-chat-plain-body"_s)->sourceText(), u"Мақала дайын"_s);
    // An empty result leaves nothing to copy, so the button keeps its place but cannot be pressed.
    EXPECT_FALSE(empty->findChild<QToolButton *>(u"ai-chat-copy-e"_s)->isEnabled());
    EXPECT_TRUE(empty->findChildren<QLabel *>(u"ai-chat-output"_s).isEmpty());
    EXPECT_EQ(empty->findChild<QMenu *>()->actions().size(), 2);

    // Arabic script reads right to left; an image has no copy button.
    auto *answer = turn(u"ar"_s)->findChild<QLabel *>(u"ai-chat-output"_s);
    // The direction comes from the answer's own letters, since nothing here sets a right-to-left
    // layout.
    EXPECT_EQ(answer->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(turn(u"img"_s)->findChild<QWidget *>(u"ai-chat-image"_s));
    EXPECT_FALSE(turn(u"img"_s)->findChild<QToolButton *>(u"ai-chat-copy-img"_s));
}

TEST_F(AiHubTimelineWidgetTest, AScriptTurnIsCopiedAsItStands)
{
    hub->updateState([this](AiHubState &state) {
        // A script turn has no server job behind it: prompt and reply both live in the local turn,
        // and its id names the widgets.
        state.localTurns = {{.id = u"local-5"_s,
            .kind = u"script"_s,
            .prompt = u"сәлем"_s,
            .createdAt = clock.nowUtc(),
            .reply = u"سالەم"_s}};
    });
    auto *copy = turn(u"local-5"_s)->findChild<QToolButton *>(u"ai-chat-copy-local-5"_s);
    ASSERT_TRUE(copy);
    copy->click();
    // The reply is copied, not the prompt, and its letters are not converted on the way to the
    // clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"سالەم"_s);
    EXPECT_EQ(AiHubTimeline::formatTextForCopy(timeline.get(), u"сәлем"_s, false), u"сәлем"_s);
}

TEST_F(AiHubTimelineWidgetTest, OneImageSaveBlocksASecond)
{
    // The flag is set by hand, as though a first save were still running.
    hub->updateState([](AiHubState &state) { state.savingImage = true; });
    const int revision = hub->state().stateRevision;
    // A QCoro task runs at once up to its first suspension, so a refusal has already happened when
    // the call returns.
    QCoro::Task<> second = hub->saveGeneratedImage(u"https://cdn.example/p.png"_s);
    EXPECT_EQ(hub->state().stateRevision, revision);
    // The refused call must leave the flag set, because it belongs to the save that is still
    // running.
    EXPECT_TRUE(hub->state().savingImage);
}

TEST(AiHubTimelinePicture, AFinishedPictureThatCannotBeFetchedSaysSo)
{
    FakeClock clock;
    FakeHttpClient wire;
    // The picture's address answers 404, so the job is finished while its image can never arrive.
    wire.answer("GET", u"https://cdn.example/gone.png"_s, FakeHttpAnswer::status(404));
    PictureSourceLoader pictures(wire, clock);
    AiHubController::Dependencies deps;
    deps.clock = &clock;
    deps.services = std::make_shared<AiHubServices>();
    AiHubController hub(std::move(deps));
    AiHubTimeline timeline(hub, &pictures);
    timeline.resize(480, 800);
    timeline.show();
    AiAssistantTextJob done = job(u"img"_s, u"image"_s, u"completed"_s, 100);
    done.imageUrl = u"https://cdn.example/gone.png"_s;
    hub.updateState([&](AiHubState &state) { state.imageJobs = {done}; });
    // Loading switches between worker threads and the main thread. Each round waits for the pool
    // and then lets the clock deliver what it posted, which may start the next step, hence many
    // rounds.
    for (int round = 0; round < 20; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        clock.advance(0ms);
    }
    auto *failed = timeline.findChild<ZazeText *>(u"ai-chat-image-failed"_s);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->isVisible());
    // The job itself succeeded, so the sentence speaks of the picture that could not be loaded and
    // not of a failed job.
    EXPECT_EQ(failed->sourceText(), u"Суретті жүктеу мүмкін болмады"_s);
    clock.runOut();
}

} // namespace
} // namespace ai_hub_timeline_widget_test
