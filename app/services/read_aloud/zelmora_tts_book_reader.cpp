/*
 * Holds the controls of the book reader and the steps that lead up to its reading loop. A start
 * filters the segments, cancels the running session, then readies model, engine and voice before
 * it launches the loop and returns. Cancelling raises the session number and wakes the waiting
 * steps, which compare their own number after a wait and leave when it is no longer current. Skips
 * and changes of speed or voice are restarts at some entry, so they take the same path. State goes
 * out through emitState and setKaraoke, which fall silent after disposal.
 */
#include "app/services/read_aloud/zelmora_tts_book_reader.h"

#include "app/platform/players/qt_audio_player.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/read_aloud/zelmora_tts_book_reader_life.h"
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_model_access.h"
#include "app/services/read_aloud/zelmora_tts_offered_voices.h"
#include "app/services/read_aloud/zelmora_tts_reader_texts.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/async/one_shot_signal.h"
#include "engine/platform_exception.h"

#include <QThread>
#include <algorithm>

using Phase = ZelmoraTtsPlaybackPhase;
namespace Texts = ZelmoraTtsReaderTexts;

namespace {

// Raised before use, so the first reader's clip folder gets 1 and each later reader in the process
// a number of its own.
int g_readerCounter = 0;

} // namespace

// Members are initialised in the order the class declares them: the player, clips, leases and pace
// must be declared before the synthesis and playback parts that are handed them here.
ZelmoraTtsBookReader::ZelmoraTtsBookReader(Options options, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_deps(std::move(dependencies))
    , m_player(m_deps.makePlayer())
    , m_life(std::make_shared<Life>())
    , m_clips(m_deps.tempRoot, ++g_readerCounter)
    , m_leases(m_deps.models, m_deps.runtime)
    , m_pace(m_deps.processorCount)
    , m_synthesis({.runtime = m_deps.runtime,
          .clips = m_clips,
          .leases = m_leases,
          .pace = m_pace,
          .state = m_state,
          .voiceEngineIndices = m_voiceEngineIndices})
    , m_playback({.player = *m_player,
          .clock = m_deps.clock,
          .paused = m_paused,
          .showKaraoke = [this](std::optional<ZelmoraTtsKaraokeState> karaoke) { setKaraoke(std::move(karaoke)); }})
    , m_windDown(std::make_shared<CompletionGate>())
{
}

ZelmoraTtsBookReader::~ZelmoraTtsBookReader()
{
    // Steps still suspended find the engine gone and end without touching it.
    m_life->alive = false;
    // Set before the karaoke is stopped, so setKaraoke and emitState return early and emit nothing
    // from a reader that is being destroyed.
    m_life->disposed = true;
    m_pauseTimer.cancel();
    m_playback.stopKaraoke();
}

bool ZelmoraTtsBookReader::isDisposed() const
{
    return m_life->disposed;
}

// Static, and given the life by pointer, so that a resumed coroutine can ask without reading a
// member of a reader that may no longer exist.
bool ZelmoraTtsBookReader::gone(const std::shared_ptr<Life> &life, quint64 session)
{
    return life->gone(session);
}

void ZelmoraTtsBookReader::emitState(ZelmoraTtsReaderState next)
{
    if (m_life->disposed)
        return;
    // Stored before the signal, so a slot that calls state() already sees the new one.
    m_state = std::move(next);
    emit stateChanged();
}

void ZelmoraTtsBookReader::update(const ZelmoraTtsReaderState::Changes &changes)
{
    emitState(m_state.copyWith(changes));
}

void ZelmoraTtsBookReader::setKaraoke(std::optional<ZelmoraTtsKaraokeState> karaoke)
{
    if (m_life->disposed)
        return;
    m_karaoke = std::move(karaoke);
    emit karaokeChanged();
}

// A stop passes false and a run that played to its end passes true; this flag is how a listener
// tells the two apart.
void ZelmoraTtsBookReader::emitIdle(bool completedNaturally)
{
    update({.phase = Phase::idle,
        .authRequired = false,
        .bufferedSegmentsCount = 0,
        .completedNaturally = completedNaturally,
        .clearStatus = true,
        .clearError = true,
        .clearActiveSegment = true});
}

void ZelmoraTtsBookReader::publishError(const QString &message, bool authRequired)
{
    update({.phase = Phase::error, .errorMessage = message, .authRequired = authRequired, .clearStatus = true});
}

// Turns a caught exception into text to show. The pointer must not be null, since
// rethrow_exception needs an exception to throw. A platform error without a message shows its
// code, and a blank what() becomes the general text.
QString ZelmoraTtsBookReader::errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserError &failure) {
        return failure.message();
    } catch (const PlatformException &failure) {
        return QString::fromStdString(failure.message().value_or(failure.code()));
    } catch (const std::exception &failure) {
        const QString text = QString::fromUtf8(failure.what()).trimmed();
        return text.isEmpty() ? Texts::unknownError : text;
    } catch (...) {
        return Texts::unknownError;
    }
}

void ZelmoraTtsBookReader::completeAndClear(Signal &slot)
{
    // Cleared first: a waiter woken here may set a new signal of its own.
    if (const Signal signal = std::exchange(slot, nullptr))
        signal->complete();
}

// Ends the silence between two clips early: the timer is stopped first, then the waiting loop is
// woken as if the time had passed.
void ZelmoraTtsBookReader::cancelActivePause()
{
    m_pauseTimer.cancel();
    completeAndClear(m_pauseSignal);
}

// Ends the current session and returns the number of the one that replaces it. Callers must test
// that number with gone() before going on, because another control may have cancelled again during
// the waits here.
QCoro::Task<quint64> ZelmoraTtsBookReader::cancelActiveSession()
{
    const std::shared_ptr<Life> life = m_life;
    const quint64 old = life->sessionId;
    // Raised before the first wait, so the waiters woken below find their session superseded. With
    // session 4 running, this makes 5 current and steps that carry 4 leave at their next check.
    const quint64 next = ++life->sessionId;
    m_paused = false;
    m_pausedPhase.reset();
    m_playback.stopKaraoke();
    setKaraoke(std::nullopt);
    cancelActivePause();
    completeAndClear(m_resumeSignal);
    completeAndClear(m_slotFreed);
    completeAndClear(m_itemReady);
    m_playback.endClip();
    // The calls above can run other code, through karaokeChanged and the woken waiters, so the
    // reader is checked again before its members are used.
    if (!life->alive)
        co_return next;
    if (m_synthesis.isSynthesizing(old))
        co_await m_deps.runtime.cancel();
    if (!life->alive)
        co_return next;
    // When two cancels overlap, say one made 5 and the next 6, the first skips this block:
    // stopping the player or deleting clips now would hit session 6.
    if (life->sessionId == next) {
        try {
            co_await m_player->stop();
        } catch (const std::exception &) {
        }
        if (!life->alive)
            co_return next;
        // Checked again after the wait. The clips go only after the player was told to stop, so
        // that no file is deleted while it is being played.
        if (life->sessionId == next)
            m_clips.removeAll();
    }
    // Comes last because the reader may be destroyed during this wait; afterwards only a local is
    // read.
    co_await m_leases.releaseIfHeld(old);
    co_return next;
}

// Takes the list by value because the skip methods pass m_segments itself, which is replaced
// further down.
QCoro::Task<> ZelmoraTtsBookReader::startReading(QList<ZelmoraTtsBookSegment> segments, int startSegmentPosition)
{
    if (m_life->disposed)
        co_return;
    QList<ZelmoraTtsBookSegment> readable;
    for (const ZelmoraTtsBookSegment &segment : segments) {
        if (!segment.text.trimmed().isEmpty())
            readable.append(segment);
    }
    if (readable.isEmpty()) {
        update({.phase = Phase::error, .errorMessage = Texts::noSegments, .authRequired = false});
        co_return;
    }
    // Takes the first segment at or after the wanted position. With positions 3, 5 and 9, a start
    // at 4 gives index 1; a start at 10 matches nothing and leaves index 0, the beginning.
    int startIndex = 0;
    for (qsizetype i = 0; i < readable.size(); ++i) {
        if (readable[i].position >= startSegmentPosition) {
            startIndex = int(i);
            break;
        }
    }
    const std::shared_ptr<Life> life = m_life;
    QCoro::Task<quint64> cancelling = cancelActiveSession();
    const quint64 session = co_await std::move(cancelling);
    // Of two quick starts only the later gets past this point, so the segment list is not replaced
    // under the session that won.
    if (gone(life, session))
        co_return;
    m_segments = readable;
    m_paused = false;
    QCoro::Task<> preparing = prepareSession(session, startIndex);
    co_await std::move(preparing);
}

// Takes a session from the model check to its first published state and then launches the loop. A
// superseded session leaves quietly after any of the waits, and once a lease may be held it gives
// that back first.
QCoro::Task<> ZelmoraTtsBookReader::prepareSession(quint64 session, int startIndex)
{
    const std::shared_ptr<Life> life = m_life;
    const int totalEntries = int(m_segments.size());
    std::exception_ptr failure;
    try {
        const bool ready = co_await m_deps.models.isModelReady();
        if (gone(life, session))
            co_return;
        if (!ready) {
            update({.phase = Phase::downloadingModel,
                .downloadProgress = 0.0,
                .statusMessage = Texts::modelPreparing,
                .authRequired = false,
                .currentEntryIndex = startIndex,
                .totalEntries = totalEntries,
                .clearError = true});
            // The callbacks carry the life pointer and test it first, so progress that arrives
            // late changes neither a newer session's state nor a destroyed reader.
            auto onProgress = [this, life, session](double fraction) {
                if (!gone(life, session))
                    update({.phase = Phase::downloadingModel, .downloadProgress = fraction});
            };
            auto onStatus = [this, life, session](const QString &text) {
                if (!gone(life, session))
                    update({.phase = Phase::downloadingModel, .statusMessage = text});
            };
            co_await m_deps.models.ensureInstalled(onProgress, onStatus);
            if (gone(life, session))
                co_return;
        }
        update({.phase = Phase::preparingEngine,
            .downloadProgress = 1.0,
            .statusMessage = Texts::enginePreparing,
            .authRequired = false,
            .currentEntryIndex = startIndex,
            .totalEntries = totalEntries,
            .clearError = true});
        co_await m_deps.loadEnglishLexicon();
        if (gone(life, session))
            co_return;
        m_clips.ensure(); // an unsafe clip folder fails the start, before any model is leased
        QCoro::Task<std::optional<ZelmoraTtsEngineInfo>> preparing = m_leases.prepareWithFallback(life, session);
        const std::optional<ZelmoraTtsEngineInfo> info = co_await std::move(preparing);
        if (!life->alive)
            co_return;
        // A lease may be held from here on, so leaving early returns it. The check above comes
        // first because m_leases dies with the reader.
        if (!info || gone(life, session)) {
            co_await m_leases.releaseIfHeld(session);
            co_return;
        }

        const ZelmoraTtsOfferedVoices voices = ZelmoraTtsOfferedVoices::of(*info);
        m_voiceEngineIndices = voices.engineIndices;
        int selected = 0;
        // An unchanged speaker list keeps the voice now selected, which is how a choice made in
        // setVoiceIndex survives its restart. Otherwise the name in the options comes first, and
        // the remembered one is loaded only when the options give none.
        if (m_state.speakers == voices.speakers) {
            selected = voices.kept(m_state.selectedVoiceIndex);
        } else {
            std::optional<QString> wanted = m_options.initialVoiceName;
            if (!wanted) {
                QCoro::Task<std::optional<QString>> loading = m_deps.voices.load(m_options.voiceMemoryKey);
                wanted = co_await std::move(loading);
                if (!life->alive)
                    co_return;
                if (gone(life, session)) {
                    co_await m_leases.releaseIfHeld(session);
                    co_return;
                }
            }
            selected = voices.chosen(wanted);
        }

        m_engineInfo = *info;
        // Done before prefetchLimit() is read for the state below, so the published limit belongs
        // to this engine.
        m_pace.engineReady(*info);

        const ZelmoraTtsBookSegment &segment = m_segments[startIndex];
        QStringList chunks = ZelmoraTtsChunkSplitter::splitIntoChunks(segment.text, info->punctuationProsody);
        // Keeps chunks.first() valid below when the splitter finds nothing to cut.
        if (chunks.isEmpty())
            chunks = QStringList {segment.text};
        // A preview until the first clip plays. The producer leaves out chunks with nothing to
        // speak, so the chunk count shown later can be smaller than this one.
        setKaraoke(ZelmoraTtsKaraokeState {.segmentPosition = segment.position,
            .chunkIndex = 0,
            .chunkCount = int(chunks.size()),
            .chunkText = chunks.first(),
            .chunks = chunks,
            .progress = 0,
            .isSynthesizing = true});
        update({.phase = Phase::synthesizing,
            .statusMessage = Texts::soundPreparing,
            .activeSegmentPosition = segment.position,
            .activeHighlightIndex = segment.highlightIndex,
            .activeChunkIndex = 0,
            .totalChunksInSegment = int(chunks.size()),
            .activeChunkText = chunks.first(),
            .currentEntryIndex = startIndex,
            .totalEntries = totalEntries,
            .speakers = voices.speakers,
            .selectedVoiceIndex = selected,
            .prefetchSegmentLimit = m_pace.prefetchLimit(),
            .bufferedSegmentsCount = 0,
            .completedNaturally = false});
        // Not awaited: the controls return once the first state is out; the loop reports its own end.
        QCoro::Task<> loop = runReadingLoop(session, startIndex);
        co_return;
    } catch (...) {
        // Kept for after the handler, because C++ allows no co_await inside a catch block and
        // giving back the lease needs one.
        failure = std::current_exception();
    }
    if (!life->alive)
        co_return;
    bool authRequired = false;
    try {
        // Rethrown only to learn its type; the text is made further down by errorText.
        std::rethrow_exception(failure);
    } catch (const AuthRequiredException &) {
        authRequired = true;
    } catch (...) {
    }
    // Returned even when the session was superseded, whereas the error is shown only while it is
    // still current.
    co_await m_leases.releaseIfHeld(session);
    if (!gone(life, session))
        publishError(errorText(failure), authRequired);
}

// One button for several actions. While the model, engine or next sound is being prepared it stops
// the session instead of pausing it; the segments passed in are used only from idle or after an
// error.
QCoro::Task<> ZelmoraTtsBookReader::startOrToggle(QList<ZelmoraTtsBookSegment> segments, int startSegmentPosition)
{
    if (m_life->disposed)
        co_return;
    switch (m_state.phase) {
    case Phase::playing:
        co_await pause();
        break;
    case Phase::paused:
        co_await resume();
        break;
    case Phase::downloadingModel:
    case Phase::preparingEngine:
    case Phase::synthesizing:
        co_await stop();
        break;
    case Phase::idle:
    case Phase::error:
        co_await startReading(std::move(segments), startSegmentPosition);
        break;
    }
}

QCoro::Task<> ZelmoraTtsBookReader::stop()
{
    const std::shared_ptr<Life> life = m_life;
    QCoro::Task<quint64> cancelling = cancelActiveSession();
    const quint64 session = co_await std::move(cancelling);
    // Skipped when another start took over during the cancel, whose state would otherwise be
    // overwritten with idle.
    if (!gone(life, session))
        emitIdle(false);
}

QCoro::Task<> ZelmoraTtsBookReader::pause()
{
    if (m_life->disposed || m_paused || (m_state.phase != Phase::playing && m_state.phase != Phase::synthesizing))
        co_return;
    const std::shared_ptr<Life> life = m_life;
    const quint64 session = life->sessionId;
    // Remembered so that resume() can return to synthesizing when no clip was playing.
    m_pausedPhase = m_state.phase;
    m_paused = true;
    // Wakes a loop that is sitting in the silence between clips. It then holds in waitWhilePaused,
    // so the rest of that silence is not made up after resuming.
    cancelActivePause();
    try {
        co_await m_player->pause();
    } catch (const std::exception &) {
    }
    // A resume() may have run while the player was pausing; publishing paused now would undo what
    // it showed.
    if (gone(life, session) || !m_paused)
        co_return;
    if (m_karaoke) {
        // Paused while the next chunk is prepared: the chunk played last stays lit up to its last word, so the
        // reader sees where the voice stopped. Nothing has been spoken yet while its progress is still 0.
        const bool betweenChunks = m_karaoke->isSynthesizing && m_karaoke->progress > 0;
        setKaraoke(betweenChunks ? m_karaoke->copyWith(std::nullopt, false) : *m_karaoke);
    }
    update({.phase = Phase::paused});
}

QCoro::Task<> ZelmoraTtsBookReader::resume()
{
    if (m_life->disposed || !m_paused)
        co_return;
    const Phase phase = m_pausedPhase.value_or(Phase::playing);
    m_pausedPhase.reset();
    m_paused = false;
    if (m_karaoke) {
        // Back to waiting for the next chunk when the pause came while it was prepared.
        setKaraoke(phase == Phase::synthesizing ? m_karaoke->copyWith(std::nullopt, true) : *m_karaoke);
    }
    update({.phase = phase});
    // Woken last: the loop may go on to play a chunk at once, and what it shows then must stand.
    completeAndClear(m_resumeSignal);
    co_await m_playback.playOn();
}

QCoro::Task<> ZelmoraTtsBookReader::skipNext()
{
    if (m_segments.isEmpty())
        co_return;
    const int last = int(m_segments.size()) - 1;
    // On the last of 5 entries the index is 4, and clamping 5 gives 4 again: nothing happens while
    // playing, but in another phase that last entry is started afresh.
    const int target = std::clamp(m_state.currentEntryIndex + 1, 0, last);
    if (target == m_state.currentEntryIndex && m_state.phase == Phase::playing)
        co_return;
    co_await startReading(m_segments, m_segments[target].position);
}

QCoro::Task<> ZelmoraTtsBookReader::skipPrevious()
{
    if (m_segments.isEmpty())
        co_return;
    // On the first entry this stays at 0, so the entry is read again from its beginning.
    const int target = std::clamp(m_state.currentEntryIndex - 1, 0, int(m_segments.size()) - 1);
    co_await startReading(m_segments, m_segments[target].position);
}

// Begins the current entry again from its first chunk and drops the clips made ahead with the old
// setting. An inactive reader does nothing here, as the new setting already stands in the state
// for the next start.
QCoro::Task<> ZelmoraTtsBookReader::restartAtCurrentEntry()
{
    if (!m_state.isActive() || m_segments.isEmpty())
        co_return;
    const int entry = std::clamp(m_state.currentEntryIndex, 0, int(m_segments.size()) - 1);
    co_await startReading(m_segments, m_segments[entry].position);
}

QCoro::Task<> ZelmoraTtsBookReader::setSpeed(double speed)
{
    // A request for 2.0 becomes 1.5; if the speed is 1.5 already, the difference is below 0.01 and
    // reading goes on without a restart.
    const double clamped = std::clamp(speed, 0.75, 1.5);
    if (std::abs(clamped - m_state.speed) < 0.01)
        co_return;
    update({.speed = clamped});
    co_await restartAtCurrentEntry();
}

QCoro::Task<> ZelmoraTtsBookReader::setVoiceIndex(int index)
{
    if (m_state.speakers.isEmpty())
        co_return;
    // With 3 speakers an index of 7 becomes 2.
    const int clamped = std::clamp(index, 0, int(m_state.speakers.size()) - 1);
    if (clamped == m_state.selectedVoiceIndex)
        co_return;
    // Must come before the restart, since prepareSession reads the selected index from the state.
    update({.selectedVoiceIndex = clamped});
    // Not awaited: a slow server never holds up the restart.
    QCoro::Task<> saving = m_deps.voices.save(m_state.speakers[clamped], m_options.voiceMemoryKey);
    co_await restartAtCurrentEntry();
}

void ZelmoraTtsBookReader::dispose()
{
    if (m_life->disposed)
        return;
    // Makes gone() true for whatever session is current and silences both signals. The life stays
    // alive, so the wind-down may still use the player.
    m_life->disposed = true;
    m_playback.stopKaraoke();
    QCoro::Task<> windingDown = windDownAfterDispose(); // runs on; disposed() waits for it
}

QCoro::Task<> ZelmoraTtsBookReader::windDownAfterDispose()
{
    const std::shared_ptr<Life> life = m_life;
    // Held by the coroutine itself, so the gate opens for those waiting even when the reader is
    // destroyed during the waits below.
    const std::shared_ptr<CompletionGate> windDown = m_windDown;
    QCoro::Task<quint64> cancelling = cancelActiveSession();
    co_await std::move(cancelling);
    if (life->alive) {
        try {
            co_await m_player->dispose();
        } catch (const std::exception &) {
        }
    }
    windDown->open();
}

// Only the wind-down opens the gate, so a caller waits here until dispose() has been called and
// has finished its work.
QCoro::Task<> ZelmoraTtsBookReader::disposed()
{
    const std::shared_ptr<CompletionGate> windDown = m_windDown;
    co_await windDown->wait();
}
