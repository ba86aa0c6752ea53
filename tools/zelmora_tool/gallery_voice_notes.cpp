/*
 * Shows voice input controllers and note bubbles in fixed states, over a clock, model service,
 * recogniser and microphone that answer at once or wait for ever. A controller is driven by its
 * own calls to the wanted phase, with voiceSettle() turning the event loop after a call until that
 * phase or the task's end is reached; a part that waits then holds it there. All pictures share
 * one clock, whose steady time moves when a picture advances it, and one temporary folder for wave
 * files and saved notes. Controllers belong to the object passed as owner, while the widget
 * functions return theirs without a parent.
 */
#include "gallery_voice_notes.h"

#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/haptic_feedback.h"
#include "app/platform/players/silent_audio_player.h"
#include "app/services/secretary/ai_voice_capture.h"
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/completion_gate.h"
#include "app/widgets/secretary/ai_voice_input.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace galleryVoiceNotes {
namespace {

constexpr qint64 kVoiceGalleryNowMs = 1797590520000; // 2026-12-18T10:42:00Z

CompletionGate &voiceNever()
{
    // Allocated and not deleted, so coroutines still waiting at exit do not have the gate
    // destroyed under them. Nothing here opens it, which makes wait() a place where a coroutine
    // stops for good.
    static auto *gate = new CompletionGate;
    return *gate;
}

// Removed when the program ends.
QTemporaryDir &voiceFolder()
{
    static QTemporaryDir made;
    return made;
}

// Short single shots pass on the next turn; long ones never fire; periodic timers tick only when the picture
// asks, with the steady time it sets.
class VoiceGalleryClock final : public Clock {
public:
    qint64 nowUtcMicros() const override { return kVoiceGalleryNowMs * 1000; }
    qint64 steadyMicros() const override { return m_steady; }

    // Moves the steady time by the whole step, then ticks an active periodic timer once however
    // long the step is: 40 s gives one tick, not one per interval. The clock is shared, so the
    // timers of other controllers still alive tick too.
    void advanceTicking(std::chrono::milliseconds by)
    {
        m_steady += by.count() * 1000;
        // Goes over a copy because a tick may start a timer, and growing m_tickers would break the
        // loop; such a timer first ticks at the next advance. The lock keeps the callback alive
        // while it runs, even if it destroys its own timer, and reading `active` here keeps a
        // timer quiet once an earlier tick has cancelled it.
        for (const std::weak_ptr<Ticker> &weak : std::vector(m_tickers)) {
            if (const std::shared_ptr<Ticker> ticker = weak.lock(); ticker && ticker->active)
                ticker->onTick();
        }
    }

protected:
    // A periodic timer gets a ticker, a single shot of up to and including 2 s gets a Qt timer,
    // and a longer one gets neither, so it reports itself inactive from the start.
    std::unique_ptr<ClockTimer::Control> startTimer(
        std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire) override
    {
        auto control = std::make_unique<Control>();
        if (kind == TimerKind::Periodic) {
            control->ticker = std::make_shared<Ticker>(Ticker {std::move(onFire), true});
            m_tickers.push_back(control->ticker);
        } else if (interval <= std::chrono::seconds(2)) {
            // The interval is dropped, but a zero timer still fires from the event loop and not
            // inside this call, so the caller holds its control before onFire runs.
            control->timer.setSingleShot(true);
            QObject::connect(&control->timer, &QTimer::timeout, std::move(onFire));
            control->timer.start(0);
        }
        return control;
    }

private:
    struct Ticker {
        std::function<void()> onTick;
        bool active = false;
    };
    struct Control final : ClockTimer::Control {
        QTimer timer;
        std::shared_ptr<Ticker> ticker;
        void cancel() override
        {
            timer.stop();
            if (ticker)
                ticker->active = false;
        }
        bool isActive() const override { return timer.isActive() || (ticker && ticker->active); }
    };

    // Apart from the fixed wall time: a recording can grow longer while the date in the picture
    // stays put.
    qint64 m_steady = 0;
    // Weak, because the Control owns its ticker: dropping a timer ends its ticks without a step to
    // unregister it.
    std::vector<std::weak_ptr<Ticker>> m_tickers;
};

VoiceGalleryClock &voiceClock()
{
    static VoiceGalleryClock clock;
    return clock;
}

// Claims a model that is installed and ready, so nothing has to be downloaded before a
// transcription starts.
class VoiceGalleryModels final : public AiVoiceModels {
public:
    QCoro::Task<Lease> acquireModel() override
    {
        AiSecretaryModelRelease release;
        release.id = u"0123456789abcdef0123456789abcdef"_s;
        release.name = u"Vospel ASR"_s;
        release.version = u"1.0.0"_s;
        release.platform = u"all"_s;
        release.runtimeId = u"vospel-asr-v1"_s;
        co_return Lease {AiSecretaryInstalledModel {release, 1}, []() -> QCoro::Task<> { co_return; }};
    }
    QCoro::Task<> ensureInstalled(StatusCallback, ProgressCallback) override { co_return; }
    QCoro::Task<bool> isModelReady() override { co_return true; }
    bool downloading() const override { return false; }
    bool hasInstalledModel() const override { return true; }
    std::optional<QString> lastError() const override { return std::nullopt; }
};

// Recognises two fifths and then waits for ever; a cancel waits too.
class VoiceGalleryRecogniser final : public AiVoiceRecogniser {
public:
    QCoro::Task<> selectModel(AiSecretaryInstalledModel) override { co_return; }
    QCoro::Task<> warmUp(StatusCallback) override { co_return; }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFile(
        QString, ProgressCallback onProgress, StatusCallback) override
    {
        co_return co_await answer(std::move(onProgress));
    }
    QCoro::Task<AiSecretaryTranscriptionResult> transcribeFiles(
        QStringList, AiSecretarySpeechContext, ProgressCallback onProgress, StatusCallback) override
    {
        co_return co_await answer(std::move(onProgress));
    }
    QCoro::Task<> cancelRecording() override { co_await voiceNever().wait(); }
    void dispose() override { }
    bool isDisposed() const override { return false; }
    bool isPrepared() const override { return true; }

private:
    // Reports part 2 of 5, the 40 % of the picture, with the text so far. The empty result after
    // the wait is not reached; it completes the coroutine's return type.
    static QCoro::Task<AiSecretaryTranscriptionResult> answer(ProgressCallback onProgress)
    {
        onProgress(2, 5, u"Бүгінгі жиналыста үш мәселе қаралды"_s);
        co_await voiceNever().wait();
        co_return AiSecretaryTranscriptionResult {};
    }
};

// Opens at once, or never when the picture shows the microphone starting; a stop never ends.
class VoiceGalleryCapture final : public AiVoiceCapture {
public:
    // Has to be set before start(), which reads it once.
    bool holdStart = false;
    // Empty until start() stores the controller's callback; voiceController() then calls it in the
    // microphone's place.
    LevelCallback onLevel;

    QCoro::Task<> start(QString, LevelCallback levels) override
    {
        onLevel = std::move(levels);
        if (holdStart)
            co_await voiceNever().wait();
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        co_await voiceNever().wait();
        co_return std::nullopt;
    }
    QCoro::Task<> cancel() override { co_return; }
    QCoro::Task<> dispose() override { co_return; }
};

// Turns the event loop until `done` holds or 400 turns have passed, waiting up to 5 ms a turn for
// work on the global thread pool, about 2 s in all. It does not say which of the two ended it, so
// a condition that cannot come true costs the full count.
void voiceSettle(const std::function<bool()> &done)
{
    for (int turn = 0; turn < 400 && !done(); ++turn) {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone(5);
    }
    // One more turn for events queued by the step that made `done` true.
    QCoreApplication::processEvents();
}

// A WAV header over silence whose byte rate makes it last `seconds`.
QString voiceFile(const QString &name, double seconds)
{
    const QString path = voiceFolder().filePath(name);
    QFile file(path);
    // The path comes back even when the file cannot be opened.
    if (!file.open(QIODevice::WriteOnly))
        return path;
    constexpr quint32 kByteRate = 100; // 50 samples a second, 16-bit mono
    // Clearing the lowest bit keeps whole 16-bit samples: 65.2 s gives 6520 bytes and 0.4 s gives
    // 40.
    const quint32 data = quint32(std::lround(seconds * kByteRate)) & ~1u;
    QByteArray header(44, '\0');
    auto put32 = [&header](int at, quint32 value) { qToLittleEndian(value, header.data() + at); };
    auto put16 = [&header](int at, quint16 value) { qToLittleEndian(value, header.data() + at); };
    header.replace(0, 4, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: the other 36 of the header plus the data,
    // 6556 for 65.2 s.
    put32(4, 36 + data);
    header.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 50);
    put32(28, kByteRate);
    put16(32, 2);
    put16(34, 16);
    header.replace(36, 4, "data");
    put32(40, data);
    file.write(header);
    file.write(QByteArray(qsizetype(data), '\0'));
    return path;
}

// A controller over the answering parts, owned by `owner`, in the phase asked for.
AiVoiceInputController *voiceController(QObject *owner, Phase phase)
{
    // Numbers the folders, so a controller does not load notes that an earlier picture stored.
    static int made = 0;
    const QString folder = voiceFolder().filePath(u"notes-"_s + QString::number(++made));
    // Made by the controller on first use; the picture feeds its levels.
    auto capture = std::make_shared<VoiceGalleryCapture *>(nullptr);
    AiVoiceInputController::Parts parts;
    parts.clock = &voiceClock();
    parts.models = std::make_shared<VoiceGalleryModels>();
    parts.recogniser = std::make_unique<VoiceGalleryRecogniser>();
    parts.makeStore
        = [folder] { return std::make_unique<LocalAiVoiceNoteStore>(voiceClock(), [folder] { return folder; }); };
    // The controller owns the capture; the shared box keeps a plain pointer to it, filled before
    // ownership moves on and good while the controller keeps that capture.
    parts.makeCapture = [capture, phase] {
        auto made = std::make_unique<VoiceGalleryCapture>();
        made->holdStart = phase == Phase::MicrophoneStarting;
        *capture = made.get();
        return std::unique_ptr<AiVoiceCapture>(std::move(made));
    };
    auto *controller = new AiVoiceInputController(std::move(parts), owner);
    AiVoiceInputController &c = *controller;
    QCoro::Task<> loading = c.initializeNotes();
    voiceSettle([&] { return loading.isReady(); });

    if (phase == Phase::Transcribing || phase == Phase::Cancelling) {
        QCoro::Task<> keeping = c.enqueueFile(voiceFile(u"meeting.wav"_s, 65.2), false, u"Жиналыс.m4a"_s, 65.2);
        voiceSettle([&] { return keeping.isReady(); });
        // Waits for the phase and not for the task, which cannot end because the recogniser stops
        // after its one progress report.
        QCoro::Task<> transcribing = c.transcribeQueued();
        voiceSettle([&] { return c.phase() == AiVoicePhase::Transcribing; });
        if (phase == Phase::Cancelling) {
            // The recogniser's cancelRecording() does not return either, so the phase stays at
            // Cancelling.
            QCoro::Task<> cancelling = c.cancel();
            voiceSettle([&] { return c.phase() == AiVoicePhase::Cancelling; });
        }
        return controller;
    }
    if (phase == Phase::Idle)
        return controller;

    QCoro::Task<> beginning = c.begin();
    // Waits just for Idle to end: with the microphone held back Recording does not come, and
    // waiting for it would use up all 400 turns.
    voiceSettle([&] { return c.phase() != AiVoicePhase::Idle; });
    if (phase == Phase::MicrophoneStarting)
        return controller;
    voiceSettle([&] { return c.phase() == AiVoicePhase::Recording; });
    // Twenty ticks of a voice rising and falling, then the rest of 42 s.
    for (int i = 0; i < 20; ++i) {
        // The level is turned into decibels and then into an amplitude. For i = 0 it is 0.35, so
        // -60 + 55 * 0.35 = -40.75 dB, an amplitude of about 0.009. The sines can take the level
        // down to -0.1, hence the clamp.
        const double level = 0.35 + 0.3 * std::sin(i * 0.9) + 0.15 * std::sin(i * 2.3);
        (*capture)->onLevel(std::pow(10.0, (-60 + 55 * std::clamp(level, 0.0, 1.0)) / 20), 0.1 * (i + 1));
        voiceClock().advanceTicking(100ms);
    }
    // Twenty ticks of 100 ms made 2 s; this single step brings the steady time to 42 s without
    // adding levels.
    voiceClock().advanceTicking(40s);
    if (phase == Phase::Armed)
        c.armCancellation(true);
    if (phase == Phase::Saving) {
        // The capture's stop() does not return, which keeps the phase at Saving.
        QCoro::Task<> releasing = c.release();
        voiceSettle([&] { return c.phase() == AiVoicePhase::Saving; });
    }
    return controller;
}

AiVoiceNote voiceNote(Bubble kind)
{
    AiVoiceNote note;
    // Built from the kind, so two notes of one kind share an id and a wave file until the caller
    // renames them.
    note.id = u"note-"_s + QString::number(int(kind));
    note.createdAt = QDateTime::fromMSecsSinceEpoch(kVoiceGalleryNowMs - 7 * 60000, Qt::UTC);
    note.seconds = kind == Bubble::Placeholder ? 0.4 : 65.2;
    note.name = u"Дыбыс жазбасы"_s;
    note.path = voiceFile(note.id + u".wav"_s, note.seconds);
    if (kind == Bubble::Placeholder)
        note.name = u"Сұхбат.mp3"_s;
    if (kind == Bubble::FromVideoTranscribed) {
        note.name = u"Дәріс.mp4"_s;
        note.fromVideo = true;
        note.transcribed = true;
    }
    // Levels, Playing and Selected get the wave. The first value is 0.45 + 0 + 0.15 = 0.6; the sum
    // can fall to -0.05, so the clamp keeps a bar of at least 0.05.
    if (kind != Bubble::Placeholder && kind != Bubble::FromVideoTranscribed) {
        for (int i = 0; i < 32; ++i)
            note.levels << std::clamp(0.45 + 0.35 * std::sin(i * 0.7) + 0.15 * std::cos(i * 1.9), 0.05, 1.0);
    }
    return note;
}

} // namespace

QWidget *holdControl(Phase phase)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row owns both the controller and the button, so they go together when the row is
    // deleted.
    AiVoiceInputController *controller = voiceController(row, phase);
    layout->addStretch();
    layout->addWidget(new AiVoiceHoldButton(controller, HapticFeedback::platform(), row));
    layout->addStretch();
    return row;
}

QWidget *overlay(Phase phase)
{
    auto *area = new QWidget;
    area->setFixedHeight(260);
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AiVoiceRecordingOverlay(voiceController(area, phase), area));
    return area;
}

QWidget *selectionBar(Selection selection)
{
    auto *bar = new AiVoiceSelectionBar;
    switch (selection) {
    case Selection::OneOfThree:
        bar->setState(1, 3, false);
        break;
    case Selection::All:
        bar->setState(3, 3, false);
        break;
    case Selection::Busy:
        bar->setState(2, 3, true);
        break;
    }
    return bar;
}

// The same clock the controllers run on, handed out without advanceTicking().
Clock &clock()
{
    return voiceClock();
}

// Writes a session to a new folder through a store, then lets a controller load it from there, so
// the notes arrive by the usual path and not by a call that adds them.
AiVoiceInputController *controllerWithNotes(QObject *owner, int transcriptAgoMinutes)
{
    static int made = 0;
    const QString folder = voiceFolder().filePath(u"session-"_s + QString::number(++made));
    QDir().mkpath(folder);
    AiVoiceSession session;
    AiVoiceNote first = voiceNote(Bubble::Levels);
    // Both recordings come from voiceNote() with the same id; they need their own, as the batch
    // names its notes by id.
    first.id = u"note-spoken"_s;
    first.transcribed = true;
    // Two minutes before its transcript: with the default of 5 the note dates from 10:35 and the
    // transcript from 10:37, against a picture time of 10:42.
    first.createdAt = QDateTime::fromMSecsSinceEpoch(kVoiceGalleryNowMs - (transcriptAgoMinutes + 2) * 60000, Qt::UTC);
    AiVoiceNote second = voiceNote(Bubble::Levels);
    second.id = u"note-queued"_s;
    second.createdAt = QDateTime::fromMSecsSinceEpoch(kVoiceGalleryNowMs - 2 * 60000, Qt::UTC);
    AiVoiceNote attached = voiceNote(Bubble::Placeholder);
    attached.id = u"note-attached"_s;
    attached.createdAt = QDateTime::fromMSecsSinceEpoch(kVoiceGalleryNowMs - 60000, Qt::UTC);
    // The session keeps only files inside its folder.
    for (AiVoiceNote *note : {&first, &second, &attached}) {
        // The loop changes the notes through pointers, so it has to run before session.notes
        // copies them. QFile::copy() does not overwrite, but the folder is new.
        const QString inside = folder + u'/' + note->id + u".wav"_s;
        QFile::copy(voiceFile(note->id + u".wav"_s, note->seconds), inside);
        note->path = inside;
    }
    session.notes = {first, second, attached};
    AiVoiceBatchText batch;
    batch.id = u"batch-1"_s;
    batch.notes = {first.id};
    batch.raw = u"бүгінгі жиналыста үш мәселе қаралды"_s;
    batch.text = u"Бүгінгі жиналыста үш мәселе қаралды."_s;
    batch.createdAt = QDateTime::fromMSecsSinceEpoch(kVoiceGalleryNowMs - transcriptAgoMinutes * 60000, Qt::UTC);
    session.batches = {batch};
    session.transcribeBehavior = AiVoiceTranscribeBehavior::Later;
    {
        // This store lives just for the save, which is given time to finish before the controller
        // opens its own store on the folder.
        LocalAiVoiceNoteStore store(voiceClock(), [folder] { return folder; });
        QCoro::Task<> saving = store.save(session);
        voiceSettle([&] { return saving.isReady(); });
    }
    AiVoiceInputController::Parts parts;
    parts.clock = &voiceClock();
    parts.models = std::make_shared<VoiceGalleryModels>();
    parts.recogniser = std::make_unique<VoiceGalleryRecogniser>();
    parts.makeStore
        = [folder] { return std::make_unique<LocalAiVoiceNoteStore>(voiceClock(), [folder] { return folder; }); };
    parts.makeCapture = [] { return std::unique_ptr<AiVoiceCapture>(std::make_unique<VoiceGalleryCapture>()); };
    auto *controller = new AiVoiceInputController(std::move(parts), owner);
    QCoro::Task<> loading = controller->initializeNotes();
    voiceSettle([&] { return loading.isReady(); });
    return controller;
}

QWidget *bubble(Bubble kind)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shown = new AiVoiceNoteBubble(voiceNote(kind), voiceClock(), SilentAudioPlayer::factory(voiceClock()), row);
    layout->addWidget(shown);
    layout->addStretch();
    if (kind == Bubble::Selected) {
        shown->setSelectionMode(true);
        shown->setSelected(true);
    }
    if (kind == Bubble::Playing) {
        // Playback starts in a coroutine, so the bubble is returned once it reports that it plays.
        QCoro::Task<> playing = shown->toggle();
        voiceSettle([&] { return shown->isPlaying(); });
    }
    return row;
}

} // namespace galleryVoiceNotes
