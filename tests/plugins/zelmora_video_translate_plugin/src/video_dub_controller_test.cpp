/*
 * Follows a dubbing job through the controller, from restoring or starting it, through polling and
 * segment downloads, to assembly, failure or cancelling, and then checks how the screen shows
 * those states. The tests queue server answers on the fixture's fakes, run the controller until it
 * is idle, and look at its phase, the stored task, the files on disk and the log of requests.
 * Those last three matter as much as the phase, since a later run has only the store and the files
 * to go on. The screen tests hand the same controller over to a widget and find its parts by
 * object name.
 */
#include "app/widgets/kit/snack_bar_host.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"
#include "tests/plugins/zelmora_video_translate_plugin/src/video_dub_controller_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace video_dub_controller_test {
namespace {

using namespace videoDubControllerTest;

// ---- Lifecycle ----------------------------------------------------------------------------------------------------

TEST_F(VideoDubControllerTest, FailedPollsStopMonitoringOnlyWhenFiveFailInARow)
{
    storeTask();
    const auto failure = [] {
        return FakeJobClient::Answer {std::nullopt, std::make_exception_ptr(std::runtime_error("x"))};
    };
    // Ten answers in all: four failures, one success, five failures. The success has to bring the
    // count back to 0; otherwise the next failure would already be the fifth.
    for (int i = 0; i < 4; ++i)
        service->statuses.push_back(failure());
    service->statuses.push_back({status(u"Processing"_s)});
    for (int i = 0; i < 5; ++i)
        service->statuses.push_back(failure());

    openScreen(); // first poll: failure 1
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(controller->pollFailures(), 4);
    tick();
    EXPECT_EQ(controller->pollFailures(), 0);
    EXPECT_TRUE(controller->polling());
    for (int i = 0; i < 4; ++i)
        tick();
    // Four failures since the success, and still polling; the next tick brings the fifth and ends
    // it.
    EXPECT_TRUE(controller->polling());
    tick();
    EXPECT_FALSE(controller->polling());
    EXPECT_TRUE(controller->monitoringPaused());
    EXPECT_EQ(controller->stage(), VideoDubTexts::connectionStopped);
    EXPECT_EQ(controller->error(), VideoDubTexts::pressResumeWhenBack);
    ASSERT_TRUE(stored());
    EXPECT_TRUE(stored()->monitoringPaused);
    // Stopping must also silence the timer: a further tick may not send a request.
    const int asked = service->count(u"getStatus"_s);
    tick();
    EXPECT_EQ(service->count(u"getStatus"_s), asked);
}

TEST_F(VideoDubControllerTest, TickDuringRunningPollOrAssemblyIsDropped)
{
    storeTask();
    service->statusGate = std::make_shared<CompletionGate>();
    openScreen();
    EXPECT_EQ(service->count(u"getStatus"_s), 1);
    // The first poll is still held by the gate. If ticks were queued instead of dropped, two more
    // requests would follow.
    tick();
    tick();
    EXPECT_EQ(service->count(u"getStatus"_s), 1);

    // The held poll reports completion and its assembly waits in the remux.
    service->segments.totalCount = 1;
    service->segments.segments = {segment(0, true)};
    // Queued while the poll waits, this becomes that poll's own answer, because the fake reads the
    // queue only after its gate.
    service->statuses.push_back({status(u"Completed"_s)});
    media->remuxGate = std::make_shared<CompletionGate>();
    // Clearing the member lets later status requests pass at once, while the local pointer still
    // opens the gate the held one waits on.
    std::shared_ptr<CompletionGate> gate = std::exchange(service->statusGate, nullptr);
    gate->open();
    settle();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Finalizing);
    EXPECT_EQ(media->remuxes, 1);
    // Neither coming back to the app nor a tick may ask for the status while the assembly runs; a
    // second completed answer could start a second assembly.
    controller->appLifecycleChanged(AppLifecycleState::Resumed);
    tick();
    EXPECT_EQ(service->count(u"getStatus"_s), 1);
    media->remuxGate->open();
    settle();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Done);
    EXPECT_EQ(controller->stage(), VideoDubTexts::done);
    EXPECT_EQ(controller->outputPath(), documents.path() + u"/VideoDub/dubbed_job1.mp4"_s);
    EXPECT_TRUE(QFileInfo::exists(*controller->outputPath()));
    // Working files, kept source and stored task go only once the result exists; a failed remux,
    // tested further down, keeps them.
    EXPECT_FALSE(QFileInfo::exists(workspace()));
    EXPECT_FALSE(QFileInfo::exists(keptSource()));
    EXPECT_FALSE(stored());
    EXPECT_EQ(service->count(u"cleanupJobArtifacts"_s), 1);
    EXPECT_TRUE(controller->player());
    EXPECT_EQ(players->count(u"play dubbed_job1.mp4"_s), 1);
}

TEST_F(VideoDubControllerTest, RestoredPausedTaskWaitsAndReturningDoesNotPoll)
{
    storeTask(/*paused=*/true);
    openScreen();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Processing);
    EXPECT_EQ(controller->stage(), VideoDubTexts::monitoringStopped);
    EXPECT_EQ(controller->videoName(), u"lesson.mp4"_s);
    EXPECT_FALSE(controller->polling());
    // Coming back to the app polls at once for a monitored task, but must not override a pause the
    // person chose.
    controller->appLifecycleChanged(AppLifecycleState::Resumed);
    tick();
    EXPECT_EQ(service->count(u"getStatus"_s), 0);

    runTask(clock, controller->toggleMonitoring());
    settle();
    EXPECT_EQ(service->count(u"resumeJob"_s), 1);
    EXPECT_TRUE(controller->polling());
    // No tick has passed: resuming asks for the status at once instead of waiting out an interval.
    // The return to the app below does the same, giving the second request.
    EXPECT_EQ(service->count(u"getStatus"_s), 1);
    EXPECT_FALSE(stored()->monitoringPaused);
    controller->appLifecycleChanged(AppLifecycleState::Resumed);
    settle();
    EXPECT_EQ(service->count(u"getStatus"_s), 2);
}

TEST_F(VideoDubControllerTest, StoredTaskWithoutItsSourceIsDiscardedWithoutAsking)
{
    storeTask(false, false, /*sourceOnDisk=*/false);
    openScreen();
    EXPECT_FALSE(stored());
    EXPECT_FALSE(controller->activeJobId());
    EXPECT_EQ(controller->phase(), VideoDubPhase::Idle);
    // The whole list is compared, which shows that the job was neither polled nor deleted on the
    // server.
    EXPECT_EQ(service->calls, (QStringList {u"ensureAvailable"_s, u"getVoices"_s}));
}

// A task kept while the workspaces were in the person's Documents names its copy there; the start moved the
// workspaces to the program's own folder, and the task goes on from there.
TEST_F(VideoDubControllerTest, AStoredTaskFollowsItsWorkspacesToTheProgramsOwnFolder)
{
    storeTask(false, false, /*sourceOnDisk=*/false);
    QTemporaryDir program;
    workspaces = program.path();
    // The controller from SetUp was built with an empty workspaces path, so a new one is needed to
    // take up the folder. The task stays in the shared store.
    make();
    writeFile(program.path() + u"/VideoDub/tasks/source_1.mp4"_s, "video");
    openScreen();
    EXPECT_EQ(controller->activeJobId(), u"job1"_s);
    EXPECT_EQ(controller->phase(), VideoDubPhase::Processing);
    // The job's folder appears under the new root only; the old root named in the stored path is
    // not created again.
    EXPECT_TRUE(QFileInfo(program.path() + u"/VideoDub/tasks/job_job1"_s).isDir());
    EXPECT_FALSE(QFileInfo::exists(workspace()));
}

TEST_F(VideoDubControllerTest, SignInChecksTheServerAgainButDoesNotRestartPolling)
{
    storeTask();
    // Only the first poll is refused for want of a sign-in. Any later one would get the fake's
    // normal answer, so the absence of polling is the controller's doing.
    service->statuses.push_back({std::nullopt, std::make_exception_ptr(VideoDubAuthRequiredException())});
    openScreen();
    EXPECT_EQ(signIns, 1);
    // One check on opening and one after the sign-in.
    EXPECT_EQ(service->count(u"ensureAvailable"_s), 2);
    EXPECT_TRUE(controller->serverReady());
    EXPECT_EQ(controller->activeJobId(), u"job1"_s);
    EXPECT_FALSE(controller->polling());
    tick();
    EXPECT_EQ(service->count(u"getStatus"_s), 1);
    EXPECT_TRUE(stored());
}

TEST_F(VideoDubControllerTest, StartSequenceCreatesTheJobAndRefusesLeavingUntilThen)
{
    openScreen();
    EXPECT_TRUE(controller->canLeave());
    pick();
    ASSERT_TRUE(controller->videoPath());
    EXPECT_EQ(controller->durationSeconds(), 12.0);
    EXPECT_TRUE(controller->player());

    // Holds the first poll, so the state right after the job's creation can be looked at before
    // any status arrives.
    service->statusGate = std::make_shared<CompletionGate>();
    bool refusedDuringStart = false;
    // The upload begins and ends inside startJob, so its phase can only be caught from the change
    // signal.
    QObject::connect(controller.get(), &VideoDubController::changed, controller.get(), [&] {
        if (controller->phase() == VideoDubPhase::Uploading)
            refusedDuringStart = !controller->canLeave();
    });
    startJob();
    EXPECT_TRUE(refusedDuringStart);
    EXPECT_EQ(controller->phase(), VideoDubPhase::Processing);
    EXPECT_TRUE(controller->canLeave());
    // The sound was there at upload, and the check below finds it deleted afterwards: it serves
    // the upload only.
    EXPECT_EQ(service->createdWith, (QStringList {u"audio"_s, u"kk"_s, u"Kore"_s, u"12"_s}));
    ASSERT_EQ(media->extracted.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(media->extracted.first()));
    ASSERT_TRUE(stored());
    EXPECT_TRUE(QFileInfo::exists(stored()->sourceVideoPath));
    EXPECT_TRUE(stored()->sourceVideoPath.startsWith(documents.path() + u"/VideoDub/tasks/source_"_s));
    EXPECT_TRUE(QFileInfo(workspace()).isDir());
    // Lets the held poll finish before the teardown destroys the controller.
    service->statusGate->open();
    settle();
}

TEST_F(VideoDubControllerTest, FailedStartsLeaveNoSoundNorKeptCopy)
{
    const struct {
        const char *name;
        std::chrono::milliseconds playerDuration;
        bool uploadFails;
        QString error;
    } rows[] = {
        {"noLength", 0ms, false, VideoDubTexts::durationUnknown},
        {"uploadFails", 12s, true, VideoDubTexts::jobStartFailed},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with fresh fakes, so an upload error cannot carry over. The folders are
        // shared, so a copy left by one row would show up in the next.
        make();
        openScreen();
        // 0 ms from the player together with the fake probe's 0 leaves no source for a length.
        pick(row.playerDuration);
        if (row.uploadFails)
            service->createError = std::make_exception_ptr(VideoDubException(VideoDubTexts::jobStartFailed));
        startJob();
        EXPECT_EQ(controller->phase(), VideoDubPhase::Error);
        EXPECT_EQ(controller->error(), row.error);
        // The choice stays after a failure, so the person can start again without picking the file
        // anew.
        EXPECT_TRUE(controller->videoPath());
        for (const QString &sound : media->extracted)
            EXPECT_FALSE(QFileInfo::exists(sound));
        EXPECT_TRUE(QDir(documents.path() + u"/VideoDub/tasks"_s).entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(stored());
    }
}

TEST(VideoDubLanguage, OnlyKazakhCodesCarryTheVoice)
{
    const struct {
        // A region after a hyphen and the letter case do not matter, but "kaz" shows that merely
        // beginning with "kk" or "k" is not the test: the language part must be exactly kk.
        const char *code;
        bool dubbing;
    } rows[] = {{"kk", true}, {"kk-KZ", true}, {"KK", true}, {"kaz", false}, {"en", false}, {"", false}};
    for (const auto &row : rows)
        EXPECT_EQ(VideoDubController::isDubbingLang(QString::fromUtf8(row.code)), row.dubbing) << row.code;
}

TEST_F(VideoDubControllerTest, CancellingARestoredTaskClearsTheSelectionAFreshOneKeepsIt)
{
    storeTask();
    openScreen();
    runTask(clock, controller->cancelActiveTask());
    settle();
    EXPECT_EQ(service->count(u"deleteJob"_s), 1);
    // A restored task has only the kept copy, which the cancel deletes, so a selection left behind
    // would name a missing file. The freshly picked video below still lies where the person chose
    // it.
    EXPECT_FALSE(controller->videoPath());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(QFileInfo::exists(keptSource()));
    EXPECT_FALSE(QFileInfo::exists(workspace()));
    EXPECT_EQ(controller->phase(), VideoDubPhase::Idle);

    pick();
    startJob();
    ASSERT_EQ(controller->activeJobId(), u"job1"_s);
    runTask(clock, controller->cancelActiveTask());
    settle();
    EXPECT_TRUE(controller->videoPath());
    EXPECT_FALSE(controller->activeJobId());
    EXPECT_FALSE(controller->polling());
}

TEST_F(VideoDubControllerTest, DeletionsStayInsideTheDubbingFolders)
{
    // The path is built to fool a plain prefix test in two ways. As written it begins with the
    // temporary folder and leaves it through "..", and once resolved its name still begins with
    // the folder's name, followed by "-other".
    const QString foreign = temporary.path() + u"/../"_s + QFileInfo(temporary.path()).fileName() + u"-other.mp4"_s;
    writeFile(foreign, "video");
    VideoDubActiveTask task;
    task.jobId = u"job1"_s;
    task.sourceVideoPath = foreign;
    runTask(clock, VideoDubTaskStore(kv).save(task));
    // A failed job ends the task and clears its files, which is the step that could delete the
    // foreign one.
    service->statuses.push_back({status(u"Failed"_s)});
    openScreen();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Error);
    EXPECT_FALSE(stored());
    EXPECT_TRUE(QFileInfo::exists(foreign));
    // It lies beside the temporary folder, not in it, so the folder's own clean-up would miss it.
    QFile::remove(foreign);
}

// ---- Segments and assembly ----------------------------------------------------------------------------------------

TEST_F(VideoDubControllerTest, SegmentsAreFetchedOnceWhenReadyAlsoAcrossARestart)
{
    storeTask();
    service->segments.totalCount = 0;
    openScreen();
    EXPECT_EQ(controller->stage(), u"Өңделуде..."_s); // a manifest with no total leaves the status line

    service->segments.totalCount = 3;
    // Listed out of order with one not ready: the downloads below come in index order, 0 then 2,
    // and 1 is left for a later poll.
    service->segments.segments = {segment(2, true), segment(0, true), segment(1, false)};
    tick();
    EXPECT_EQ(service->downloads, (QList<qint64> {0, 2}));
    EXPECT_EQ(controller->segmentReady(), 2);
    EXPECT_EQ(controller->stage(), u"TTS сегменттері: 2/3 · видео құрастырылуда"_s);
    ASSERT_TRUE(controller->timeline());
    EXPECT_EQ(controller->timeline()->segments.size(), 2);
    // The same manifest again: segments already on disk are not fetched twice.
    tick();
    EXPECT_EQ(service->downloads, (QList<qint64> {0, 2}));

    // A later run: segment 3 lies on disk but the cached manifest does not list it.
    writeFile(workspace() + u"/segments/3.pcm"_s, QByteArray(3200, '\1'));
    make();
    service->segments.totalCount = 3;
    service->segments.segments = {segment(0, true), segment(1, false), segment(2, true)};
    // With the first status held, the two ready segments can only come from the files of the
    // earlier run. Counting 3.pcm as well would give 3.
    service->statusGate = std::make_shared<CompletionGate>();
    openScreen();
    EXPECT_EQ(service->downloads, QList<qint64> {});
    EXPECT_EQ(controller->segmentReady(), 2);
    service->statusGate->open();
    settle();
}

TEST_F(VideoDubControllerTest, MissingSegmentsAtAssemblySendTheJobBackToProcessing)
{
    storeTask();
    service->segments.totalCount = 3;
    // The server calls the job completed while one of three segments is not ready. The assembly
    // must not run with a hole in it, so the task stays marked as pending and polling goes on.
    service->segments.segments = {segment(0, true), segment(1, true), segment(2, false)};
    service->statuses.push_back({status(u"Completed"_s)});
    openScreen();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Processing);
    EXPECT_EQ(controller->error(), VideoDubTexts::segmentsRetryLater);
    EXPECT_EQ(controller->stage(), VideoDubTexts::redownloading);
    EXPECT_TRUE(controller->finalizationPending());
    EXPECT_TRUE(stored()->finalizationPending);
    EXPECT_TRUE(controller->polling());
    EXPECT_EQ(media->remuxes, 0);
}

TEST_F(VideoDubControllerTest, JobsWithoutDubbedSoundEndWithTheirTimeline)
{
    const struct {
        const char *name;
        bool dubbing;
        bool audio;
        QString stage;
    } rows[] = {
        {"noDubbing", false, true, VideoDubTexts::subtitlesDone},
        {"noAudio", true, false, VideoDubTexts::done},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        storeTask();
        // Fresh fakes for each row; the task just stored survives, since make keeps the store. It
        // has to be stored again each time because a finished job removes it.
        make();
        service->statuses.push_back({status(u"Completed"_s, row.dubbing, row.audio)});
        openScreen();
        EXPECT_EQ(controller->phase(), VideoDubPhase::Done);
        EXPECT_EQ(controller->stage(), row.stage);
        EXPECT_FALSE(controller->outputPath());
        EXPECT_EQ(media->remuxes, 0);
        ASSERT_TRUE(controller->timeline());
        // This text comes from the server's getTimeline, so the result has its subtitles even
        // without a dubbed file.
        EXPECT_EQ(controller->timeline()->summary, u"Қысқаша"_s);
        EXPECT_FALSE(stored());
    }
}

TEST_F(VideoDubControllerTest, FailedRemuxKeepsEverythingAndRetryFindingTheJobRunningPolls)
{
    storeTask();
    service->segments.totalCount = 1;
    service->segments.segments = {segment(0, true)};
    service->statuses.push_back({status(u"Completed"_s)});
    media->remuxError = std::make_exception_ptr(VideoDubToolException(VideoDubTexts::videoProcessingFailed));
    openScreen();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Error);
    EXPECT_EQ(controller->stage(), VideoDubTexts::filesKept);
    EXPECT_EQ(controller->error(), VideoDubTexts::videoProcessingFailed + VideoDubTexts::keepFilesSentence);
    EXPECT_FALSE(controller->polling());
    // The source, the segments and their manifest are what a later attempt needs, and the stored
    // flag tells the next run that only the assembly is outstanding.
    EXPECT_TRUE(QFileInfo::exists(keptSource()));
    EXPECT_TRUE(QFileInfo::exists(workspace() + u"/segments/0.pcm"_s));
    EXPECT_TRUE(QFileInfo::exists(workspace() + u"/segments.json"_s));
    ASSERT_TRUE(stored());
    EXPECT_TRUE(stored()->finalizationPending);

    // A later run restores the pending assembly; the retry finds the job running again.
    make();
    openScreen();
    // A restored pending assembly waits for the person: it is neither begun nor polled on opening.
    EXPECT_EQ(controller->phase(), VideoDubPhase::Error);
    EXPECT_EQ(controller->error(), VideoDubTexts::restoredPendingAssembly);
    EXPECT_FALSE(controller->polling());
    // The retry asks for the status before assembling. Finding the job running, it drops the
    // pending flag in memory and in the store and returns to polling.
    service->statuses.push_back({status(u"Processing"_s)});
    runTask(clock, controller->retryFinalization());
    settle();
    EXPECT_FALSE(controller->finalizationPending());
    EXPECT_FALSE(stored()->finalizationPending);
    EXPECT_EQ(controller->phase(), VideoDubPhase::Processing);
    EXPECT_TRUE(controller->polling());
    EXPECT_EQ(service->downloads, QList<qint64> {});
}

// ---- Screen -------------------------------------------------------------------------------------------------------

TEST(VideoDubScreenFormat, TimesAndPercentages)
{
    const struct {
        qint64 ms;
        const char *shown;
    } times[] = {{3723000, "02:03"}, {0, "00:00"}, {59999, "00:59"}, {600000, "10:00"}};
    for (const auto &row : times)
        EXPECT_EQ(VideoDubScreen::formatMs(row.ms), QString::fromUtf8(row.shown)) << row.ms;
    const struct {
        double fraction;
        const char *shown;
    } percents[] = {{0.0, "0%"}, {0.456, "46%"}, {1.5, "100%"}, {-0.2, "0%"}};
    for (const auto &row : percents)
        EXPECT_EQ(VideoDubScreen::percentText(row.fraction), QString::fromUtf8(row.shown)) << row.fraction;
}

class VideoDubScreenTest : public VideoDubControllerTest {
protected:
    std::unique_ptr<VideoDubScreen> screen;

    void show()
    {
        VideoDubConfig config;
        config.textLocalizer = [](QString text) { return text; };
        // The controller moves into the screen and the fixture's own pointer becomes null. From
        // here on use c(); openScreen, pick and startJob would go through the null pointer, which
        // is why the tests below spell those steps out. The localizer returns its text unchanged,
        // so labels can be compared with VideoDubTexts.
        screen = std::make_unique<VideoDubScreen>(config, std::move(controller));
        screen->resize(420, 900);
    }
    VideoDubController &c() { return screen->controller(); }
    // Gives null when no such part exists. Look parts up anew after each change instead of keeping
    // the pointer, since a change of state can remove them.
    template<typename T = QWidget>
    T *find(const char *name) const
    {
        return screen->findChild<T *>(QString::fromUtf8(name));
    }
    void TearDown() override
    {
        // Destroying the screen destroys the controller it owns; the base version would only reset
        // a pointer that is already empty.
        screen.reset();
        settle();
    }
};

TEST_F(VideoDubScreenTest, CheckingServerShowsOnlyTheSpinner)
{
    show();
    // The check has not run yet: the controller starts in the checking state.
    EXPECT_TRUE(find("video-dub-spinner"));
    EXPECT_FALSE(find("video-dub-start"));
    EXPECT_FALSE(find("video-dub-recheck"));
    EXPECT_EQ(find<QLabel>("video-dub-server-message")->text(), VideoDubTexts::serverChecking);

    service->availableError = std::make_exception_ptr(std::runtime_error("down"));
    c().open();
    settle();
    EXPECT_FALSE(find("video-dub-spinner"));
    EXPECT_TRUE(find("video-dub-recheck"));
    EXPECT_EQ(find<QLabel>("video-dub-server-message")->text(), VideoDubTexts::serverUnreachable);
}

TEST_F(VideoDubScreenTest, RunningJobDisablesChoicesAndShowsItsProgress)
{
    show();
    c().open();
    settle();
    ASSERT_TRUE(find<QComboBox>("video-dub-voice"));
    EXPECT_EQ(find<QComboBox>("video-dub-voice")->currentData().toString(), u"Kore"_s);
    const QString picked = temporary.path() + u"/picked/lesson.mp4"_s;
    writeFile(picked, "video");
    players->duration = 12s;
    dialogs.answers.push_back({picked});
    runTask(clock, c().pickVideo());
    settle();
    EXPECT_EQ(find<QPushButton>("video-dub-pick-button")->text(), VideoDubTexts::pickOtherVideo);

    // Until a status arrives there is no progress to show. That is the 0% and the bar with maximum
    // 0, which Qt draws as a busy indicator.
    service->statusGate = std::make_shared<CompletionGate>();
    service->segments.totalCount = 4;
    service->segments.segments = {segment(0, true)};
    runTask(clock, c().start());
    settle();
    EXPECT_EQ(c().phase(), VideoDubPhase::Processing);
    EXPECT_FALSE(find<QPushButton>("video-dub-pick-button")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("video-dub-language-chip")->isEnabled());
    EXPECT_FALSE(find<QComboBox>("video-dub-voice")->isEnabled());
    EXPECT_EQ(find<QLabel>("video-dub-percent")->text(), u"0%"_s);
    EXPECT_EQ(find<QProgressBar>("video-dub-bar")->maximum(), 0);
    EXPECT_EQ(find<QPushButton>("video-dub-toggle")->text(), VideoDubTexts::pauseButton);
    EXPECT_EQ(find<QLabel>("video-dub-note")->text(), VideoDubTexts::leaveNote);
    EXPECT_TRUE(screen->allowsBack());
    service->statusGate->open();
    settle();
    EXPECT_EQ(find<QLabel>("video-dub-segment-counter")->text(), VideoDubTexts::segmentCounterPrefix + u"1/4"_s);
    // The fake's standing answer reports progress 10, and the manifest has one ready segment of
    // four.
    EXPECT_EQ(find<QLabel>("video-dub-percent")->text(), u"10%"_s);
}

TEST_F(VideoDubScreenTest, NoVoicesHidesTheCardButTheJobKeepsTheDefault)
{
    // The server names a default voice but lists none to choose from.
    service->voices = VideoDubVoices {u"Kore"_s, {}};
    show();
    c().open();
    settle();
    EXPECT_FALSE(find("video-dub-voice-card"));
    const QString picked = temporary.path() + u"/picked/lesson.mp4"_s;
    writeFile(picked, "video");
    players->duration = 12s;
    dialogs.answers.push_back({picked});
    runTask(clock, c().pickVideo());
    runTask(clock, c().start());
    settle();
    // Entry 2 of the log is the voice sent with the job; value gives an empty string instead of
    // failing hard if the job was never created.
    EXPECT_EQ(service->createdWith.value(2), u"Kore"_s);
}

TEST_F(VideoDubScreenTest, ResultThatCannotBePreviewedShowsNoPlayerCard)
{
    storeTask();
    service->segments.totalCount = 1;
    service->segments.segments = {segment(0, true)};
    service->statuses.push_back({status(u"Completed"_s)});
    // Only the player refuses this file; the dubbing itself succeeds, so the phase and the output
    // path must not suffer from it.
    players->failing << u"dubbed_job1.mp4"_s;
    show();
    c().open();
    settle();
    EXPECT_EQ(c().phase(), VideoDubPhase::Done);
    EXPECT_TRUE(c().outputPath());
    EXPECT_FALSE(find("video-dub-player-card"));
    EXPECT_TRUE(find("video-dub-timeline-card"));
    EXPECT_TRUE(find("video-dub-start"));
}

TEST_F(VideoDubScreenTest, BackIsRefusedUntilTheJobExists)
{
    show();
    screen->show();
    c().open();
    settle();
    const QString picked = temporary.path() + u"/picked/lesson.mp4"_s;
    writeFile(picked, "video");
    players->duration = 12s;
    dialogs.answers.push_back({picked});
    runTask(clock, c().pickVideo());
    EXPECT_TRUE(screen->allowsBack());

    media->readyGate = std::make_shared<CompletionGate>();
    // The task is kept in a variable instead of being run to its end, because it cannot finish
    // while readyGate is closed.
    QCoro::Task<> starting = c().start();
    settle();
    EXPECT_EQ(c().phase(), VideoDubPhase::Preparing);
    // Asking is not without effect: a refusal also shows the message that is checked next.
    EXPECT_FALSE(screen->allowsBack());
    SnackBar *shown = SnackBarHost::of(screen.get())->current();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->content().message, VideoDubTexts::waitBeforeLeaving);

    media->readyGate->open();
    settle();
    // The start that was held has run to its end by itself once the gate opened, and with the job
    // created leaving is allowed again.
    EXPECT_TRUE(starting.isReady());
    EXPECT_EQ(c().phase(), VideoDubPhase::Processing);
    EXPECT_TRUE(screen->allowsBack());
}

} // namespace
} // namespace video_dub_controller_test
