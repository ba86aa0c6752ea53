/*
 * Builds a real dubbing controller whose server, media tools, file dialogs, player and clock are
 * fakes, while its files and stored task live in temporary places a test can inspect. A test
 * scripts the fakes, opens the controller, and moves time on with tick; settle lets events and
 * worker jobs run out in between. Gates hold a request midway until the test opens them. Calling
 * make again replaces the controller and both scripted fakes but keeps the store and folders,
 * which is how a restart of the program is played.
 */
#pragma once

// The dubbing controller over a scripted server and media tools, shared by the controller's and the screen's tests.
#include "app/storage/memory_store.h"
#include "app/utils/async/completion_gate.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_client.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <deque>
#include <gtest/gtest.h>

namespace videoDubControllerTest {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// 100 ms at 16000 Hz is 3200 bytes, the size downloadSegmentAudio writes below; change one and the
// other has to follow.
inline VideoDubSegmentArtifact segment(qint64 index, bool ready)
{
    VideoDubSegmentArtifact artifact;
    artifact.index = index;
    artifact.startMs = index * 1000;
    artifact.endMs = index * 1000 + 800;
    artifact.dubbedStartMs = artifact.startMs;
    artifact.dubbedEndMs = artifact.endMs;
    artifact.audioDurationMs = 100;
    artifact.sampleRate = 16000;
    artifact.translatedText = u"Сөйлем "_s + QString::number(index);
    artifact.ready = ready;
    return artifact;
}

inline VideoDubJobStatus status(const QString &name, bool dubbing = true, bool audio = true, qint64 progress = 50)
{
    VideoDubJobStatus answer;
    answer.jobId = u"job1"_s;
    answer.status = name;
    answer.progress = progress;
    answer.dubbingAvailable = dubbing;
    answer.hasAudio = audio;
    return answer;
}

// A server whose answers the test queues; every request is logged by name.
class FakeJobClient : public VideoDubJobClient {
public:
    // With no error set, status must hold a value, since getStatus dereferences it.
    struct Answer {
        std::optional<VideoDubJobStatus> status;
        std::exception_ptr error = nullptr;
    };

    QStringList calls;
    std::exception_ptr availableError;
    VideoDubVoices voices {u"Kore"_s, {{u"Kore"_s, u"Kore"_s}, {u"Puck"_s, u"Puck"_s}}};
    // Taken from the front, one for each getStatus. Once empty, lastStatus is repeated, so a test
    // queues only the answers that differ.
    std::deque<Answer> statuses;
    VideoDubJobStatus lastStatus = status(u"Processing"_s, false, false, 10);
    // While a gate is set, its request waits there. Each method first copies the pointer, so a
    // test may clear the member to let later requests through while the held one keeps its gate
    // alive.
    std::shared_ptr<CompletionGate> statusGate;
    std::shared_ptr<CompletionGate> segmentsGate;
    std::shared_ptr<CompletionGate> downloadGate;
    std::shared_ptr<CompletionGate> createGate;
    std::exception_ptr createError;
    QStringList createdWith;
    VideoDubSegments segments {u"job1"_s, 0, 0, {}};
    QList<qint64> downloads;

    int count(const QString &call) const { return static_cast<int>(calls.count(call)); }

    QCoro::Task<> ensureAvailable() override
    {
        calls << u"ensureAvailable"_s;
        if (availableError)
            std::rethrow_exception(availableError);
        co_return;
    }
    QCoro::Task<VideoDubVoices> getVoices() override
    {
        calls << u"getVoices"_s;
        const VideoDubVoices answer = voices;
        co_return answer;
    }
    QCoro::Task<VideoDubToolsManifest> getToolsManifest() override
    {
        calls << u"getToolsManifest"_s;
        co_return VideoDubToolsManifest {};
    }
    QCoro::Task<QString> createJob(QString audioPath, QString language, QString voice, double duration) override
    {
        calls << u"createJob"_s;
        // Notes whether the sound file exists at the moment of upload, because the controller
        // deletes it afterwards.
        createdWith
            = {QFileInfo::exists(audioPath) ? u"audio"_s : u"no audio"_s, language, voice, QString::number(duration)};
        if (std::shared_ptr<CompletionGate> gate = createGate)
            co_await gate->wait();
        if (createError)
            std::rethrow_exception(createError);
        co_return u"job1"_s;
    }
    QCoro::Task<VideoDubJobStatus> getStatus(QString) override
    {
        // Logged before the wait, so a held request already counts. The queue is read only after
        // the wait, so a test can still choose the answer of a poll that is under way.
        calls << u"getStatus"_s;
        if (std::shared_ptr<CompletionGate> gate = statusGate)
            co_await gate->wait();
        if (!statuses.empty()) {
            const Answer answer = statuses.front();
            statuses.pop_front();
            // A failed answer leaves lastStatus untouched; the next call with an empty queue
            // repeats the last successful one.
            if (answer.error)
                std::rethrow_exception(answer.error);
            lastStatus = *answer.status;
        }
        const VideoDubJobStatus status = lastStatus;
        co_return status;
    }
    QCoro::Task<VideoDubSegments> getSegments(QString) override
    {
        calls << u"getSegments"_s;
        if (std::shared_ptr<CompletionGate> gate = segmentsGate)
            co_await gate->wait();
        const VideoDubSegments answer = segments;
        co_return answer;
    }
    QCoro::Task<> downloadSegmentAudio(QString, qint64 index, QString outPath) override
    {
        // Kept in its own list of indexes, not in calls, so tests can compare which segments were
        // fetched and in what order.
        downloads << index;
        if (std::shared_ptr<CompletionGate> gate = downloadGate)
            co_await gate->wait();
        QFile file(outPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(3200, '\1'));
        co_return;
    }
    QCoro::Task<VideoDubTimeline> getTimeline(QString) override
    {
        calls << u"getTimeline"_s;
        co_return VideoDubTimeline {u"Қысқаша"_s, {}};
    }
    QCoro::Task<VideoDubJobStatus> pauseJob(QString) override
    {
        calls << u"pauseJob"_s;
        co_return status(u"Paused"_s);
    }
    QCoro::Task<VideoDubJobStatus> resumeJob(QString) override
    {
        calls << u"resumeJob"_s;
        co_return status(u"Processing"_s);
    }
    QCoro::Task<> deleteJob(QString) override
    {
        calls << u"deleteJob"_s;
        co_return;
    }
    QCoro::Task<> cleanupJobArtifacts(QString) override
    {
        calls << u"cleanupJobArtifacts"_s;
        co_return;
    }
    void dispose() override { }
};

class FakeMedia : public MediaTools {
public:
    // At 0 the probe supplies no length, and the duration the tests see is the one the fake player
    // reports.
    double probed = 0.0;
    QStringList extracted;
    std::exception_ptr remuxError;
    std::shared_ptr<CompletionGate> remuxGate;
    std::shared_ptr<CompletionGate> readyGate;
    std::shared_ptr<CompletionGate> extractGate;
    int remuxes = 0;
    QStringList remuxedTo;

    QCoro::Task<> ensureReady(std::optional<VideoDubToolsManifest>, ToolsProgressCallback onProgress) override
    {
        if (std::shared_ptr<CompletionGate> gate = readyGate)
            co_await gate->wait();
        if (onProgress)
            onProgress({0.5, u"Құралдар"_s});
        co_return;
    }
    QCoro::Task<double> probeDurationSeconds(QString) override { co_return probed; }
    QCoro::Task<QString> extractAudio(QString, QString outPath) override
    {
        // The file written is not the path asked for but that path with .wav added, so the caller
        // must use and later delete the returned one.
        const QString written = outPath + u".wav"_s;
        QFile file(written);
        if (file.open(QIODevice::WriteOnly))
            file.write("RIFF");
        extracted << written;
        if (std::shared_ptr<CompletionGate> gate = extractGate)
            co_await gate->wait();
        co_return written;
    }
    QCoro::Task<QString> remux(QString, QString, QString outPath, QList<DubSegment>) override
    {
        // Attempts are counted before the gate and the error, so a held or failing remux shows up
        // too. The output file is written only when neither stops it.
        ++remuxes;
        remuxedTo << outPath;
        if (std::shared_ptr<CompletionGate> gate = remuxGate)
            co_await gate->wait();
        if (remuxError)
            std::rethrow_exception(remuxError);
        QFile file(outPath);
        if (file.open(QIODevice::WriteOnly))
            file.write("mp4");
        co_return outPath;
    }
};

class VideoDubControllerTest : public testing::Test {
protected:
    FakeClock clock;
    QTemporaryDir documents;
    QTemporaryDir temporary;
    std::shared_ptr<MemoryStore> kv = std::make_shared<MemoryStore>();
    FakeFileDialogs dialogs;
    std::shared_ptr<FakeVideoPlayer::Log> players = std::make_shared<FakeVideoPlayer::Log>();
    // Both point into objects the controller owns. They dangle once it is destroyed and change
    // with each make, so script them after that call, not before.
    FakeJobClient *service = nullptr;
    FakeMedia *media = nullptr;
    bool signInAnswer = true;
    int signIns = 0;
    bool confirmAnswer = true;
    // Read by make, so a test that changes it has to call make again.
    QString workspaces; // the jobs' working files under documents when empty
    std::unique_ptr<VideoDubController> controller;

    void SetUp() override { make(); }
    void TearDown() override
    {
        // The controller goes first, so whatever it left queued runs out while the fixture's
        // clock, dialogs and folders still exist.
        controller.reset();
        settle();
    }

    void make()
    {
        controller.reset();
        auto client = std::make_unique<FakeJobClient>();
        auto tools = std::make_unique<FakeMedia>();
        service = client.get();
        media = tools.get();
        controller = std::make_unique<VideoDubController>(VideoDubController::Dependencies {
            std::move(client),
            std::move(tools),
            std::make_unique<VideoDubTaskStore>(kv),
            dialogs,
            FakeVideoPlayer::factory(players),
            clock,
            documents.path(),
            temporary.path(),
            [this]() -> QCoro::Task<bool> {
                ++signIns;
                const bool answer = signInAnswer;
                co_return answer;
            },
            [this](QWidget *) -> QCoro::Task<bool> {
                const bool answer = confirmAnswer;
                co_return answer;
            },
            {},
            workspaces,
        });
    }

    // Runs queued events and worker jobs until nothing is left, without moving the clock.
    void settle()
    {
        // An event can start a worker job whose end posts another event, so one round is not
        // enough. Twenty rounds is the limit; a longer chain would be left unfinished.
        for (int pass = 0; pass < 20; ++pass) {
            QThreadPool::globalInstance()->waitForDone();
            runPendingEvents();
        }
    }

    // In these tests 3 s of clock time brings one poll while monitoring runs.
    void tick()
    {
        clock.advance(3s);
        settle();
    }

    QString keptSource() const { return documents.path() + u"/VideoDub/tasks/source_1.mp4"_s; }
    QString workspace() const { return documents.path() + u"/VideoDub/tasks/job_job1"_s; }

    // A task left by an earlier run, with its kept source on disk.
    void storeTask(bool paused = false, bool pending = false, bool sourceOnDisk = true)
    {
        // Without the file the task still names its path, which is the case of a source that has
        // disappeared. The controller may already exist, since the task is picked up when it
        // opens.
        if (sourceOnDisk)
            writeFile(keptSource(), "video");
        VideoDubActiveTask task;
        task.jobId = u"job1"_s;
        task.sourceVideoPath = keptSource();
        task.displayName = u"lesson.mp4"_s;
        task.durationSeconds = 12;
        task.voice = u"Kore"_s;
        task.monitoringPaused = paused;
        task.finalizationPending = pending;
        runTask(clock, VideoDubTaskStore(kv).save(task));
    }

    // Reads through a new store over the same MemoryStore, so it shows what was saved and not what
    // the controller remembers.
    std::optional<VideoDubActiveTask> stored() const { return VideoDubTaskStore(kv).load(); }

    void openScreen()
    {
        controller->open();
        settle();
    }

    void pick(std::chrono::milliseconds duration = 12s)
    {
        const QString picked = temporary.path() + u"/picked/lesson.mp4"_s;
        writeFile(picked, "video");
        // Has to be set before pickVideo, which opens the player that reports it.
        players->duration = duration;
        dialogs.answers.push_back({picked});
        runTask(clock, controller->pickVideo());
        settle();
    }

    void startJob()
    {
        runTask(clock, controller->start());
        settle();
    }
};

} // namespace videoDubControllerTest
