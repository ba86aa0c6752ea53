// The dubbing page's task and its files when things happen at the wrong moment: a reply about another job, a retry
// or a delete during the assembly, a page closed while it copies or extracts, a pick while a task is active, a
// cancel during a segment sync, and server texts with markup or addresses.
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"
#include "tests/plugins/zelmora_video_translate_plugin/src/video_dub_controller_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace video_dub_task_safety_test {
namespace {

using namespace videoDubControllerTest;

// The files under a folder, by their path inside it.
QStringList filesUnder(const QString &root)
{
    // QDirIterator promises no order, so callers compare against lists of one file or none.
    QStringList found;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        found << QDir(root).relativeFilePath(files.next());
    return found;
}

// The tests hold a step open with a CompletionGate, act while it waits, then open the gate and let
// everything settle. What is left in the folders, the store and the doubles' counters shows
// whether the late step still did harm.
class VideoDubTaskSafetyTest : public VideoDubControllerTest {
protected:
    // A task whose assembly waits in the remux: restored, found complete and assembling.
    void assembleHeld()
    {
        // Everything is prepared before openScreen(), because opening runs straight through
        // restore, status and segments into the remux, where the gate stops it.
        storeTask();
        service->segments.totalCount = 1;
        service->segments.segments = {segment(0, true)};
        service->statuses.push_back({status(u"Completed"_s)});
        media->remuxGate = std::make_shared<CompletionGate>();
        openScreen();
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_EQ(controller->phase(), VideoDubPhase::Finalizing);
        ASSERT_EQ(media->remuxes, 1);
    }
};

// The reply names its job ../../x, but file names come from the stored task's id. Otherwise the
// output path would follow the server's text out of the VideoDub folder.
TEST_F(VideoDubTaskSafetyTest, AStatusNamingAnotherJobStillWritesUnderTheJobsOwnName)
{
    storeTask();
    service->segments.totalCount = 1;
    service->segments.segments = {segment(0, true)};
    VideoDubJobStatus completed = status(u"Completed"_s);
    completed.jobId = u"../../x"_s;
    service->statuses.push_back({completed});
    openScreen();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Done);
    EXPECT_EQ(media->remuxedTo, QStringList {documents.path() + u"/VideoDub/dubbed_job1.mp4"_s});
    EXPECT_EQ(controller->outputPath(), documents.path() + u"/VideoDub/dubbed_job1.mp4"_s);
}

// Two controllers meet one assembly here. The first holds it in the remux; the second is opened on
// the same stored task and must see that it is running without starting or deleting anything.
TEST_F(VideoDubTaskSafetyTest, WhileTheAssemblyRunsItCannotBeRetriedNorDeletedAndShowsItsProgress)
{
    assembleHeld();
    VideoDubConfig config;
    // The screen takes over the controller, so the fixture's pointer is empty from here on and the
    // test goes through c.
    VideoDubScreen screen(config, std::move(controller));
    VideoDubController &c = screen.controller();
    EXPECT_TRUE(c.assemblyRunning());
    EXPECT_TRUE(screen.findChild<QWidget *>(u"video-dub-pending-panel"_s));
    EXPECT_TRUE(screen.findChild<QProgressBar *>(u"video-dub-bar"_s));
    EXPECT_EQ(screen.findChild<QLabel *>(u"video-dub-stage"_s)->text(), VideoDubTexts::joiningAudio);
    EXPECT_FALSE(screen.findChild<QPushButton *>(u"video-dub-delete-task"_s)->isEnabled());

    // Both calls must do nothing while the remux waits: one remux stays the only one, no deleteJob
    // goes out, and the joined sound stays on disk.
    runTask(clock, c.retryFinalization());
    runTask(clock, c.cancelActiveTask());
    settle();
    EXPECT_EQ(media->remuxes, 1);
    EXPECT_EQ(service->count(u"deleteJob"_s), 0);
    EXPECT_TRUE(QFileInfo::exists(workspace() + u"/dubbed.wav"_s));

    // A page opened again meanwhile finds the assembly pending and cannot start a second one either.
    const std::shared_ptr<CompletionGate> held = media->remuxGate;
    // make() gives the fixture a new controller and new doubles, so media->remuxes counts from 0
    // again. The first assembly still waits at the old gate, which held keeps within reach.
    make();
    openScreen();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Error);
    EXPECT_TRUE(controller->assemblyRunning());
    runTask(clock, controller->retryFinalization());
    settle();
    EXPECT_EQ(media->remuxes, 0);
    EXPECT_TRUE(QFileInfo::exists(workspace() + u"/dubbed.wav"_s)) << "the reopened page left the files alone";

    // Opening the old gate finishes the first controller's assembly. The second then reports none
    // running as well, so the two share that knowledge.
    held->open();
    settle();
    EXPECT_EQ(c.phase(), VideoDubPhase::Done);
    EXPECT_EQ(c.stage(), VideoDubTexts::done);
    EXPECT_FALSE(controller->assemblyRunning());
}

// The worker may still be writing when the controller goes, so the unfinished copy has to be
// removed without it.
TEST_F(VideoDubTaskSafetyTest, LeavingWhileThePickedVideoIsCopiedLeavesNoCopy)
{
    openScreen();
    const QString picked = temporary.path() + u"/picked/lesson.mp4"_s;
    // 1 << 20 is 1,048,576 bytes, which gives the copy some real work to do.
    writeFile(picked, QByteArray(1 << 20, 'v'));
    dialogs.answers.push_back({picked});
    QCoro::Task<> picking = controller->pickVideo(); // the copy runs on a worker
    controller.reset();
    settle();
    EXPECT_EQ(filesUnder(temporary.path()), QStringList {u"picked/lesson.mp4"_s});
}

// The window goes while the extraction waits, and the extraction ends only afterwards. Neither the
// extracted sound nor the copied video may stay behind; the user's own file must.
TEST_F(VideoDubTaskSafetyTest, QuittingDuringTheStartSequenceLeavesNoSoundNorCopy)
{
    openScreen();
    pick();
    media->extractGate = std::make_shared<CompletionGate>();
    // A handle of the test's own, so the gate can be opened after the controller is gone.
    const std::shared_ptr<CompletionGate> extracting = media->extractGate;
    QCoro::Task<> starting = controller->start();
    settle();
    ASSERT_EQ(controller->phase(), VideoDubPhase::Extracting);
    controller.reset(); // the window closes with the sequence under way
    extracting->open();
    settle();
    EXPECT_EQ(filesUnder(temporary.path()), QStringList {u"picked/lesson.mp4"_s});
    EXPECT_EQ(filesUnder(documents.path()), QStringList {});
}

// The pending assembly still needs its source video, so picking another must not replace it. The
// button is disabled, and the controller refuses by itself when called directly.
TEST_F(VideoDubTaskSafetyTest, APendingAssemblyKeepsItsSourceAndRefusesAnotherVideo)
{
    storeTask(false, /*pending=*/true);
    VideoDubConfig config;
    VideoDubScreen screen(config, std::move(controller));
    VideoDubController &c = screen.controller();
    c.open();
    settle();
    ASSERT_EQ(c.phase(), VideoDubPhase::Error);
    ASSERT_TRUE(c.finalizationPending());
    EXPECT_FALSE(screen.findChild<QPushButton *>(u"video-dub-pick-button"_s)->isEnabled());
    const QString other = temporary.path() + u"/picked/other.mp4"_s;
    writeFile(other, "other");
    // A ready answer for the file dialog: if the pick were let through, the other video would be
    // taken and the checks below would fail.
    dialogs.answers.push_back({other});
    runTask(clock, c.pickVideo());
    settle();
    EXPECT_EQ(c.videoPath(), keptSource());
    EXPECT_TRUE(QFileInfo::exists(keptSource()));
    EXPECT_EQ(stored()->sourceVideoPath, keptSource());
}

// The cancel comes while either the segment list or a sound download is outstanding. When the held
// reply arrives later, it must not create the workspace again or store the task.
TEST_F(VideoDubTaskSafetyTest, ACancelDuringASegmentSyncLeavesNoWorkspace)
{
    const struct {
        const char *name;
        bool duringTheDownload;
    } rows[] = {{"duringTheManifestRequest", false}, {"duringADownload", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with a new controller and new doubles, so nothing held or cancelled in
        // the first reaches the second.
        make();
        storeTask();
        service->segments.totalCount = 2;
        service->segments.segments = {segment(0, true), segment(1, true)};
        const auto gate = std::make_shared<CompletionGate>();
        (row.duringTheDownload ? service->downloadGate : service->segmentsGate) = gate;
        openScreen();
        // The workspace has to exist before the cancel, or its absence at the end would prove
        // nothing.
        ASSERT_TRUE(QFileInfo::exists(workspace()));
        runTask(clock, controller->cancelActiveTask());
        settle();
        EXPECT_FALSE(controller->activeJobId());
        // Only now does the held request finish, after the task has been cancelled.
        gate->open();
        settle();
        EXPECT_FALSE(QFileInfo::exists(workspace())) << filesUnder(workspace()).join(u' ').toStdString();
        EXPECT_FALSE(stored());
    }
}

// The poll has already seen Completed and would go on to assemble after the sync. The cancel in
// between must be noticed once the sync returns, and must leave no error on the page.
TEST_F(VideoDubTaskSafetyTest, ACancelDuringTheSyncOfACompletedPollDoesNotAssemble)
{
    openScreen();
    pick();
    service->segments.totalCount = 1;
    service->segments.segments = {segment(0, true)};
    service->statuses.push_back({status(u"Completed"_s)});
    service->segmentsGate = std::make_shared<CompletionGate>();
    startJob(); // its first poll sees "Completed" and waits in the sync
    ASSERT_EQ(service->count(u"getStatus"_s), 1);
    runTask(clock, controller->cancelActiveTask());
    service->segmentsGate->open();
    settle();
    EXPECT_EQ(controller->phase(), VideoDubPhase::Idle);
    EXPECT_FALSE(controller->error());
    EXPECT_EQ(media->remuxes, 0);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(QFileInfo::exists(workspace()));
}

// Two ways of handling server text are checked: a stage with an address and a path is replaced by
// the page's own wording, while a translation is shown as it came, in labels that don't interpret
// markup.
TEST_F(VideoDubTaskSafetyTest, ServerTextsPassTheSanitiserAndShowAsPlainText)
{
    storeTask();
    VideoDubJobStatus leaking = status(u"Transcribing"_s);
    leaking.stage = u"Worker 10.0.0.5:8080 failed at /var/lib/dub"_s;
    service->statuses.push_back({leaking});
    VideoDubSegmentArtifact marked = segment(0, true);
    marked.translatedText = u"<b>Сәлем</b> <img src=x>"_s;
    // Two segments are expected and one has come, so the page has a segment line to show in place
    // of the stage.
    service->segments.totalCount = 2;
    service->segments.segments = {marked};
    service->statusGate = std::make_shared<CompletionGate>();
    VideoDubConfig config;
    VideoDubScreen screen(config, std::move(controller));
    VideoDubController &c = screen.controller();
    c.open();
    settle();
    service->statusGate->open();
    settle();
    // The segment line replaces the stage once segments come; the stage as the server sent it never shows.
    EXPECT_FALSE(c.stage().contains(u"10.0.0.5"_s));
    // With no segments to count, the stage is shown again, and this time it has to be the known
    // text for the status instead of the server's.
    service->segments.totalCount = 0;
    service->statuses.push_back({leaking});
    tick();
    EXPECT_EQ(c.stage(), VideoDubTexts::recognising);
    for (const QLabel *label : screen.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    auto *translation = screen.findChild<QLabel *>(u"video-dub-timeline-text"_s);
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->text(), u"<b>Сәлем</b> <img src=x>"_s);
}

} // namespace
} // namespace video_dub_task_safety_test
