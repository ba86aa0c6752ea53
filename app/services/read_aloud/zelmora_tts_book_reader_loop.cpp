/*
 * Runs one reading session as two coroutines that share a queue. The producer turns segments into
 * phonemes and clips and waits when enough segments are buffered; the loop plays the clips in
 * order, deletes each one and keeps silence between them. Each side wakes the other through a
 * one-shot signal, and a pause holds both at their next check. After a wait they test the session
 * before going on. The loop owns the ending: it publishes idle or the error, returns the lease and
 * clears clips left in the queue.
 */
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_book_reader_life.h"
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_reader_texts.h"
#include "app/services/read_aloud/zelmora_tts_reading_rules.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/next_turn.h"
#include "app/utils/async/one_shot_signal.h"

#include <QSet>

using Phase = ZelmoraTtsPlaybackPhase;
namespace Texts = ZelmoraTtsReaderTexts;

// What producer and consumer of one run share.
struct ZelmoraTtsBookReader::LoopRun {
    // In reading order: the producer appends and the loop takes from the front.
    std::deque<ZelmoraTtsPreparedChunk> queue;
    // The entry being heard still counts as buffered; empty between clips.
    std::optional<int> playingEntry;
    bool producerDone = false;
    // Looked at only once the queue is empty, so clips made before the failure are still played.
    std::exception_ptr producerError;
    int requestCounter = 0;
    // Read once at the start, so splitting and phonemes follow the same setting for the whole run.
    bool prosody = false;
};

// Counts segments, not clips: with entry 4 playing and clips of entries 4, 4 and 5 queued, the
// answer is 2.
int ZelmoraTtsBookReader::activeBufferedSegments(const LoopRun &run) const
{
    QSet<int> entries;
    if (run.playingEntry)
        entries.insert(*run.playingEntry);
    for (const ZelmoraTtsPreparedChunk &chunk : run.queue)
        entries.insert(chunk.entryIndex);
    return int(entries.size());
}

void ZelmoraTtsBookReader::signalItemReady(quint64 session)
{
    // The slot belongs to the reader, not to the run, so without this check an old run that is
    // ending could wake a newer session's loop.
    if (!gone(m_life, session))
        completeAndClear(m_itemReady);
}

void ZelmoraTtsBookReader::signalSlotFreed(quint64 session)
{
    if (!gone(m_life, session))
        completeAndClear(m_slotFreed);
}

QCoro::Task<> ZelmoraTtsBookReader::waitWhilePaused(quint64 session)
{
    const std::shared_ptr<Life> life = m_life;
    // A loop, because the reader can be paused again before the waiter runs. A cancel also
    // completes the signal, so callers must check gone() once this returns. Both coroutines may
    // wait on the same signal.
    while (!gone(life, session) && m_paused) {
        if (!m_resumeSignal)
            m_resumeSignal = std::make_shared<OneShotSignal>();
        const Signal resume = m_resumeSignal;
        co_await resume->wait();
    }
}

QCoro::Task<> ZelmoraTtsBookReader::runReadingLoop(quint64 session, int startIndex)
{
    const std::shared_ptr<Life> life = m_life;
    auto run = std::make_shared<LoopRun>();
    run->prosody = m_engineInfo && m_engineInfo->punctuationProsody;
    // QCoro starts a task when it is called, so the producer has already run to its first real
    // wait when the loop below begins.
    QCoro::Task<> producer = runProducer(session, startIndex, run);

    bool atStart = true;
    bool justWaited = false;
    bool playedOne = false;
    bool complete = false;
    std::exception_ptr failure;
    while (!gone(life, session)) {
        co_await waitWhilePaused(session);
        if (gone(life, session))
            break;
        if (run->queue.empty() && run->producerDone) {
            if (run->producerError)
                failure = run->producerError;
            else
                complete = true;
            break;
        }
        bool wait = run->queue.empty();
        if (run->queue.size() == 1 && !run->producerDone && (atStart || justWaited)) {
            // After a stall, go on only with two clips in hand; at the start one is enough unless the device is
            // known to be slow and the clip short.
            const bool slowAndShort = m_pace.synthesisRatio() && *m_pace.synthesisRatio() >= 0.85
                && run->queue.front().clip.audioSeconds < 3.0;
            // playedOne tells a stall in mid-reading from the start. At a ratio of 0.9 a first
            // clip of 2.0 seconds waits for a second one, while a clip of 4.0 seconds plays at
            // once. With the producer done this test is skipped, as no second clip would come.
            wait = playedOne || slowAndShort;
        }
        if (wait) {
            // Stored in the slot before the state goes out, so a cancel made by a listener
            // completes this signal too. The local pointer keeps it alive when the slot is
            // emptied.
            const Signal ready = std::make_shared<OneShotSignal>();
            m_itemReady = ready;
            if (m_state.phase != Phase::synthesizing) {
                if (m_karaoke)
                    setKaraoke(m_karaoke->copyWith(std::nullopt, true));
                update({.phase = Phase::synthesizing,
                    .statusMessage = Texts::nextChunkPreparing,
                    .bufferedSegmentsCount = activeBufferedSegments(*run)});
            }
            co_await ready->wait();
            justWaited = true;
            // Back to the top, since the wake-up may mean a new clip, the producer's end or a
            // cancelled session.
            continue;
        }

        ZelmoraTtsPreparedChunk chunk = run->queue.front();
        run->queue.pop_front();
        atStart = false;
        run->playingEntry = chunk.entryIndex;
        const ZelmoraTtsKaraokeState karaoke {.segmentPosition = chunk.segment.position,
            .chunkIndex = chunk.chunkIndex,
            .chunkCount = chunk.chunkCount,
            .chunkText = chunk.text,
            .chunks = chunk.chunkTexts,
            .progress = 0,
            .isSynthesizing = false};
        setKaraoke(karaoke);
        ZelmoraTtsReaderState next = m_state.copyWith({.phase = m_paused ? Phase::paused : Phase::playing,
            .activeSegmentPosition = chunk.segment.position,
            .activeHighlightIndex = chunk.segment.highlightIndex,
            .activeChunkIndex = chunk.chunkIndex,
            .totalChunksInSegment = chunk.chunkCount,
            .activeChunkText = chunk.text,
            .currentEntryIndex = chunk.entryIndex,
            .prefetchSegmentLimit = m_pace.prefetchLimit(),
            .bufferedSegmentsCount = activeBufferedSegments(*run),
            .clearStatus = true,
            .clearError = true});
        emitState(std::move(next));

        std::exception_ptr playError;
        try {
            co_await m_playback.playUntilDone(life, session, chunk, karaoke);
        } catch (...) {
            playError = std::current_exception();
        }
        if (!life->alive)
            co_return;
        // Deleted whatever the outcome, because a clip is played once and a failed or superseded
        // session has no more use for it.
        m_clips.remove(chunk.clip.path);
        if (playError) {
            failure = playError;
            break;
        }
        if (gone(life, session))
            break;
        // Cleared before the producer is woken, so that its count falls. With a limit of 2, entry
        // 4 just finished and entry 5 queued, the count drops from 2 to 1 and entry 6 may begin.
        run->playingEntry.reset();
        signalSlotFreed(session);

        // No silence is kept after the very last clip, nor while paused, where the loop holds at
        // its top anyway.
        const bool lastOfRun = run->queue.empty() && run->producerDone;
        if (!lastOfRun && !m_paused) {
            std::chrono::milliseconds pause {0};
            if (chunk.isLastInSegment && m_options.interSegmentPause) {
                pause = *m_options.interSegmentPause;
            } else {
                // Stays empty inside a segment and after the last entry, where there is no next
                // segment to weigh the pause against.
                std::optional<ZelmoraTtsBookSegment> following;
                if (chunk.isLastInSegment && chunk.entryIndex + 1 < m_segments.size())
                    following = m_segments[chunk.entryIndex + 1];
                pause = ZelmoraTtsReadingRules::computePauseDuration(chunk.segment, chunk.isLastInSegment, following,
                    chunk.isLastInSegment ? chunk.segment.text : chunk.text, m_state.speed);
            }
            if (pause.count() > 0)
                co_await waitInterruptiblePause(session, pause);
            if (!life->alive)
                co_return;
        }
        playedOne = true;
        // From here a single clip in hand is enough again, until the queue next runs dry.
        justWaited = false;
    }

    if (!life->alive)
        co_return;
    if (complete && !gone(life, session)) {
        // producerDone is set shortly before the producer returns, so its end is awaited here.
        co_await std::move(producer);
        if (!life->alive)
            co_return;
        if (!gone(life, session)) {
            try {
                co_await m_player->stop();
            } catch (const std::exception &) {
            }
        }
        if (!life->alive)
            co_return;
        if (!gone(life, session)) {
            co_await m_leases.releaseIfHeld(session);
            if (!gone(life, session)) {
                setKaraoke(std::nullopt);
                emitIdle(true);
            }
        }
    } else if (failure && !gone(life, session)) {
        const QString message = errorText(failure);
        // Cancelling makes this run's own number outdated, for example 7 becomes 8. The error is
        // therefore checked against the new number, and is dropped if another start came in
        // meanwhile.
        QCoro::Task<quint64> cancelling = cancelActiveSession();
        const quint64 current = co_await std::move(cancelling);
        if (!gone(life, current)) {
            update({.phase = Phase::error,
                .errorMessage = message,
                .authRequired = false,
                .bufferedSegmentsCount = 0,
                .completedNaturally = false,
                .clearStatus = true});
        }
    }
    if (!life->alive)
        co_return;
    // Reached by superseded runs as well, which have returned nothing yet; after a normal end
    // there may be no lease left to release.
    co_await m_leases.releaseIfHeld(session);
    if (!life->alive)
        co_return;
    for (const ZelmoraTtsPreparedChunk &left : run->queue)
        m_clips.remove(left.clip.path);
    run->queue.clear();
    signalSlotFreed(session);
}

// Works through the segments from the start entry and queues their clips. It ends after the last
// segment, on an error or when the session is superseded, and reports each of these through
// producerDone.
QCoro::Task<> ZelmoraTtsBookReader::runProducer(quint64 session, int startIndex, std::shared_ptr<LoopRun> run)
{
    const std::shared_ptr<Life> life = m_life;
    try {
        for (int i = startIndex; i < m_segments.size(); ++i) {
            if (gone(life, session))
                break;
            co_await waitWhilePaused(session);
            if (gone(life, session))
                break;
            // The limit is tested only before a segment is begun; a begun segment is synthesised whole.
            for (;;) {
                if (gone(life, session))
                    break;
                // The limit is asked for anew on each pass, since the pace may have changed with
                // the clips recorded meanwhile.
                if (activeBufferedSegments(*run) < m_pace.recomputePrefetchLimit())
                    break;
                const Signal freed = std::make_shared<OneShotSignal>();
                m_slotFreed = freed;
                co_await freed->wait();
                co_await waitWhilePaused(session);
            }
            if (gone(life, session))
                break;
            // A copy, because a new start can replace m_segments while a synthesis is awaited.
            const ZelmoraTtsBookSegment segment = m_segments[i];
            const ZelmoraTtsG2p::PhonemizeOptions options {.isChapter = segment.isChapter,
                .isDialogue = segment.isDialogue,
                .isHeading = segment.isHeading,
                .isQuote = segment.isQuote,
                .punctuationProsody = run->prosody};
            // Two lists in step, filled before any synthesis because each queued chunk carries the
            // final count. If 1 of 4 chunks has nothing to speak, the count is 3 and the indices
            // run from 0 to 2; if none can be spoken, the segment is passed over.
            QStringList chunkTexts;
            QList<ZelmoraTtsPhonemized> phonemized;
            for (const QString &chunk : ZelmoraTtsChunkSplitter::splitIntoChunks(segment.text, run->prosody)) {
                ZelmoraTtsPhonemized tokens = ZelmoraTtsG2p::phonemize(chunk, options);
                if (tokens.isEmpty())
                    continue; // nothing to speak: neither synthesised nor counted
                chunkTexts.append(chunk);
                phonemized.append(std::move(tokens));
            }
            const int chunkCount = int(chunkTexts.size());
            for (int j = 0; j < chunkCount; ++j) {
                if (gone(life, session))
                    break;
                co_await waitWhilePaused(session);
                if (gone(life, session))
                    break;
                const int request = run->requestCounter++;
                QCoro::Task<std::optional<ZelmoraTtsSynthesizedClip>> synthesizing
                    = m_synthesis.synthesize(life, session, phonemized[j], request);
                const std::optional<ZelmoraTtsSynthesizedClip> clip = co_await std::move(synthesizing);
                if (!life->alive)
                    co_return;
                // The clip was finished for a session that is over. It never reaches the queue, so
                // the loop's clean-up would miss it and it is deleted here.
                if (gone(life, session)) {
                    if (clip)
                        m_clips.remove(clip->path);
                    break;
                }
                // No clip although the session stands: this chunk is left out and the next one is
                // tried.
                if (!clip)
                    continue;
                // Recorded before the limit is compared below, so that the published figure takes
                // this clip into account.
                m_pace.record(*clip);
                run->queue.push_back(ZelmoraTtsPreparedChunk {.entryIndex = i,
                    .chunkIndex = j,
                    .chunkCount = chunkCount,
                    .isLastInSegment = j + 1 == chunkCount,
                    .text = chunkTexts[j],
                    .chunkTexts = chunkTexts,
                    .segment = segment,
                    .clip = *clip});
                const int buffered = activeBufferedSegments(*run);
                if (m_state.bufferedSegmentsCount != buffered || m_state.prefetchSegmentLimit != m_pace.prefetchLimit())
                    update({.prefetchSegmentLimit = m_pace.prefetchLimit(), .bufferedSegmentsCount = buffered});
                signalItemReady(session);
            }
        }
    } catch (...) {
        run->producerError = std::current_exception();
    }
    if (!life->alive)
        co_return;
    // Set before the signal, since the loop tests it on waking. Without that wake-up a loop
    // waiting on an empty queue would hang at the end of the book.
    run->producerDone = true;
    signalItemReady(session);
}

// Returns when the time is up or when cancelActivePause() cuts it short, as a pause and a
// cancelled session do; the caller cannot tell which.
QCoro::Task<> ZelmoraTtsBookReader::waitInterruptiblePause(quint64 session, std::chrono::milliseconds duration)
{
    const std::shared_ptr<Life> life = m_life;
    if (gone(life, session) || m_paused)
        co_return;
    cancelActivePause();
    const Signal pauseSignal = std::make_shared<OneShotSignal>();
    m_pauseSignal = pauseSignal;
    // Completed on the next turn: the waiter cancels this very timer, never from inside its own callback.
    m_pauseTimer = m_deps.clock.singleShot(
        duration, [pauseSignal] { runOnNextTurn([pauseSignal] { pauseSignal->complete(); }); });
    co_await pauseSignal->wait();
    if (!life->alive)
        co_return;
    // After an interruption the slot is already empty or holds a newer wait's signal, whose timer
    // must not be cancelled here.
    if (m_pauseSignal == pauseSignal) {
        m_pauseSignal.reset();
        m_pauseTimer.cancel();
    }
}
