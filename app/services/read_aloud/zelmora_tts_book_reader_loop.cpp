#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_book_reader_life.h"
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_model_access.h"
#include "app/services/read_aloud/zelmora_tts_reader_texts.h"
#include "app/services/read_aloud/zelmora_tts_reading_rules.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/next_turn.h"
#include "app/utils/async/one_shot_signal.h"

#include <QSet>
#include <cmath>

using Phase = ZelmoraTtsPlaybackPhase;
namespace Texts = ZelmoraTtsReaderTexts;

// What producer and consumer of one run share.
struct ZelmoraTtsBookReader::LoopRun {
    std::deque<ZelmoraTtsPreparedChunk> queue;
    std::optional<int> playingEntry;
    bool producerDone = false;
    std::exception_ptr producerError;
    int requestCounter = 0;
    bool prosody = false;
};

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
            const bool slowAndShort
                = m_synthesisRatio && *m_synthesisRatio >= 0.85 && run->queue.front().clip.audioSeconds < 3.0;
            wait = playedOne || slowAndShort;
        }
        if (wait) {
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
            .prefetchSegmentLimit = m_prefetchLimit,
            .bufferedSegmentsCount = activeBufferedSegments(*run),
            .clearStatus = true,
            .clearError = true});
        emitState(std::move(next));

        std::exception_ptr playError;
        try {
            co_await playClipUntilDone(session, chunk, karaoke);
        } catch (...) {
            playError = std::current_exception();
        }
        if (!life->alive)
            co_return;
        m_clips.remove(chunk.clip.path);
        if (playError) {
            failure = playError;
            break;
        }
        if (gone(life, session))
            break;
        run->playingEntry.reset();
        signalSlotFreed(session);

        const bool lastOfRun = run->queue.empty() && run->producerDone;
        if (!lastOfRun && !m_paused) {
            std::chrono::milliseconds pause {0};
            if (chunk.isLastInSegment && m_options.interSegmentPause) {
                pause = *m_options.interSegmentPause;
            } else {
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
        justWaited = false;
    }

    if (!life->alive)
        co_return;
    if (complete && !gone(life, session)) {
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
            co_await releaseLeaseIfHeld(session);
            if (!gone(life, session)) {
                setKaraoke(std::nullopt);
                emitIdle(true);
            }
        }
    } else if (failure && !gone(life, session)) {
        const QString message = errorText(failure);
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
    co_await releaseLeaseIfHeld(session);
    if (!life->alive)
        co_return;
    for (const ZelmoraTtsPreparedChunk &left : run->queue)
        m_clips.remove(left.clip.path);
    run->queue.clear();
    signalSlotFreed(session);
}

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
                recomputePrefetchLimit();
                if (activeBufferedSegments(*run) < m_prefetchLimit)
                    break;
                const Signal freed = std::make_shared<OneShotSignal>();
                m_slotFreed = freed;
                co_await freed->wait();
                co_await waitWhilePaused(session);
            }
            if (gone(life, session))
                break;
            const ZelmoraTtsBookSegment segment = m_segments[i];
            const ZelmoraTtsG2p::PhonemizeOptions options {.isChapter = segment.isChapter,
                .isDialogue = segment.isDialogue,
                .isHeading = segment.isHeading,
                .isQuote = segment.isQuote,
                .punctuationProsody = run->prosody};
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
                    = synthesizeChunk(session, phonemized[j], request);
                const std::optional<ZelmoraTtsSynthesizedClip> clip = co_await std::move(synthesizing);
                if (!life->alive)
                    co_return;
                if (gone(life, session)) {
                    if (clip)
                        m_clips.remove(clip->path);
                    break;
                }
                if (!clip)
                    continue;
                recordSynthesisSpeed(*clip);
                run->queue.push_back(ZelmoraTtsPreparedChunk {.entryIndex = i,
                    .chunkIndex = j,
                    .chunkCount = chunkCount,
                    .isLastInSegment = j + 1 == chunkCount,
                    .text = chunkTexts[j],
                    .chunkTexts = chunkTexts,
                    .segment = segment,
                    .clip = *clip});
                const int buffered = activeBufferedSegments(*run);
                if (m_state.bufferedSegmentsCount != buffered || m_state.prefetchSegmentLimit != m_prefetchLimit)
                    update({.prefetchSegmentLimit = m_prefetchLimit, .bufferedSegmentsCount = buffered});
                signalItemReady(session);
            }
        }
    } catch (...) {
        run->producerError = std::current_exception();
    }
    if (!life->alive)
        co_return;
    run->producerDone = true;
    signalItemReady(session);
}

QCoro::Task<ZelmoraTtsSynthesizedClip> ZelmoraTtsBookReader::sendSynthesis(
    ZelmoraTtsPhonemized phonemized, QString path, int seed)
{
    const int voice = m_voiceEngineIndices.value(m_state.selectedVoiceIndex, 0);
    const int nfe = effectiveNfeForDevice();
    QCoro::Task<ZelmoraTtsSynthesizedClip> sending = m_deps.runtime.synthesizeToFile(
        phonemized.tokenIds(), phonemized.stress(), voice, m_state.speed, path, nfe, seed);
    ZelmoraTtsSynthesizedClip clip = co_await std::move(sending);
    co_return clip;
}

QCoro::Task<std::optional<ZelmoraTtsSynthesizedClip>> ZelmoraTtsBookReader::synthesizeChunk(
    quint64 session, ZelmoraTtsPhonemized phonemized, int requestNumber)
{
    const std::shared_ptr<Life> life = m_life;
    if (gone(life, session) || phonemized.isEmpty())
        co_return std::nullopt;
    const QString path = m_clips.newClipPath(session);
    const int seed = 42 + requestNumber;
    auto endRequest = [this, session] {
        if (m_synthesizingSession == session)
            m_synthesizingSession.reset();
    };

    m_synthesizingSession = session;
    std::optional<ZelmoraTtsSynthesizedClip> result;
    std::exception_ptr error;
    try {
        result = co_await sendSynthesis(phonemized, path, seed);
    } catch (...) {
        error = std::current_exception();
    }
    if (!life->alive)
        co_return std::nullopt;

    if (error && !gone(life, session)) {
        enum class Retry { None, Reprepare, Repeat } retry = Retry::None;
        try {
            std::rethrow_exception(error);
        } catch (const ZelmoraTtsRuntimeException &failure) {
            if (failure.code() == QLatin1String("not_prepared"))
                retry = Retry::Reprepare;
            else if (failure.isCancelled())
                retry = Retry::Repeat;
        } catch (...) {
        }
        if (retry == Retry::Reprepare) {
            const auto lease = m_leases.find(session);
            if (lease == m_leases.end()) {
                retry = Retry::None;
            } else {
                std::exception_ptr prepareError;
                try {
                    QCoro::Task<ZelmoraTtsEngineInfo> preparing = prepareEngine(lease->second);
                    co_await std::move(preparing);
                } catch (...) {
                    prepareError = std::current_exception();
                }
                if (!life->alive)
                    co_return std::nullopt;
                if (gone(life, session)) {
                    endRequest();
                    m_clips.remove(path);
                    co_return std::nullopt;
                }
                if (prepareError) {
                    error = prepareError;
                    retry = Retry::None;
                }
            }
        }
        if (retry != Retry::None) {
            error = nullptr;
            try {
                result = co_await sendSynthesis(phonemized, path, seed);
            } catch (...) {
                error = std::current_exception();
            }
            if (!life->alive)
                co_return std::nullopt;
        }
    }
    endRequest();
    if (error) {
        m_clips.remove(path);
        if (gone(life, session))
            co_return std::nullopt;
        std::rethrow_exception(error);
    }
    if (!result || gone(life, session)) {
        m_clips.remove(path);
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<> ZelmoraTtsBookReader::playClipUntilDone(
    quint64 session, ZelmoraTtsPreparedChunk chunk, ZelmoraTtsKaraokeState karaoke)
{
    const std::shared_ptr<Life> life = m_life;
    if (gone(life, session))
        co_return;
    const Signal clipSignal = std::make_shared<OneShotSignal>();
    std::exception_ptr error;
    try {
        co_await playNativeClipUntilDone(session, std::move(chunk), std::move(karaoke), clipSignal);
    } catch (...) {
        error = std::current_exception();
    }
    if (life->alive && m_clipDone == clipSignal)
        m_clipDone.reset();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> ZelmoraTtsBookReader::playNativeClipUntilDone(
    quint64 session, ZelmoraTtsPreparedChunk chunk, ZelmoraTtsKaraokeState karaoke, Signal clipSignal)
{
    const std::shared_ptr<Life> life = m_life;
    const std::optional<std::chrono::milliseconds> duration = co_await m_player->setFilePath(chunk.clip.path);
    if (gone(life, session))
        co_return;
    co_await m_player->setVolume(1.0);
    if (gone(life, session))
        co_return;
    double lengthSeconds = 1.0;
    if (duration && duration->count() > 50)
        lengthSeconds = double(duration->count()) / 1000.0;
    else if (chunk.clip.audioSeconds > 0.05)
        lengthSeconds = chunk.clip.audioSeconds;

    auto lastPushed = std::make_shared<double>(0.0);
    const auto push = [this, life, session, lengthSeconds, lastPushed, karaoke](std::chrono::milliseconds position) {
        if (gone(life, session))
            return;
        const double progress = std::clamp(double(position.count()) / 1000.0 / lengthSeconds, 0.0, 1.0);
        if (std::abs(progress - *lastPushed) < 0.004 && progress < 0.999)
            return;
        *lastPushed = progress;
        setKaraoke(karaoke.copyWith(progress, false));
    };
    const auto lengthMs = std::chrono::milliseconds(std::llround(lengthSeconds * 1000.0));
    Subscription states = m_player->onProcessingState([push, clipSignal, lengthMs](AudioPlayer::ProcessingState state) {
        if (state == AudioPlayer::ProcessingState::Completed && !clipSignal->isCompleted()) {
            push(lengthMs);
            clipSignal->complete();
        }
    });
    Subscription errors = m_player->onError([clipSignal](const QString &text) {
        const QString message = text.trimmed().isEmpty() ? Texts::playbackFailed : text.trimmed();
        clipSignal->complete(std::make_exception_ptr(UserError(message)));
    });
    Subscription positions = m_player->onPosition(push);
    m_karaokeTimer = m_deps.clock.periodic(kKaraokeTick, [this, life, session, push] {
        if (!gone(life, session) && !m_paused)
            push(m_player->position());
    });
    m_clipDone = clipSignal;

    std::exception_ptr error;
    try {
        if (!m_paused)
            co_await playAudio(clipSignal);
        co_await clipSignal->wait();
    } catch (...) {
        error = std::current_exception();
    }
    if (life->alive && m_clipDone == clipSignal)
        m_karaokeTimer.cancel();
    states.cancel();
    errors.cancel();
    positions.cancel();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> ZelmoraTtsBookReader::playAudio(Signal clipSignal)
{
    if (clipSignal->isCompleted() || m_paused)
        co_return;
    try {
        co_await m_player->play();
    } catch (...) {
        clipSignal->complete(std::current_exception());
    }
}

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
    if (m_pauseSignal == pauseSignal) {
        m_pauseSignal.reset();
        m_pauseTimer.cancel();
    }
}

void ZelmoraTtsBookReader::recordSynthesisSpeed(const ZelmoraTtsSynthesizedClip &clip)
{
    if (clip.audioSeconds <= 0.05 || clip.synthesisSeconds <= 0)
        return;
    const double ratio = clip.synthesisSeconds / clip.audioSeconds;
    if (!std::isfinite(ratio) || ratio <= 0)
        return;
    m_synthesisRatio = m_synthesisRatio ? *m_synthesisRatio * 0.6 + ratio * 0.4 : ratio;
    recomputePrefetchLimit();
}

int ZelmoraTtsBookReader::recomputePrefetchLimit()
{
    const int cores = m_engineInfo ? m_engineInfo->cpuCores : m_deps.processorCount;
    const int total = m_engineInfo ? m_engineInfo->totalMemoryMb : 0;
    const int available = m_engineInfo ? m_engineInfo->availableMemoryMb : 0;
    m_prefetchLimit = ZelmoraTtsReadingRules::computePrefetchSegmentLimit(available, cores, m_synthesisRatio, total);
    return m_prefetchLimit;
}

int ZelmoraTtsBookReader::effectiveNfeForDevice()
{
    int nfe = m_engineInfo ? m_engineInfo->defaultNfe : 10;
    if (m_synthesisRatio) {
        if (*m_synthesisRatio > 1.25 && nfe > 6)
            nfe = 6;
        else if (*m_synthesisRatio > 0.9 && nfe > 8)
            nfe = 8;
    }
    if (m_nfeCap && *m_nfeCap < nfe)
        nfe = *m_nfeCap;
    m_nfeCap = nfe;
    return nfe;
}

QCoro::Task<ZelmoraTtsEngineInfo> ZelmoraTtsBookReader::prepareEngine(ZelmoraTtsInstalledModel model)
{
    QCoro::Task<ZelmoraTtsEngineInfo> preparing = m_deps.runtime.prepare(model.archivePath, model.release.sha256);
    ZelmoraTtsEngineInfo info = co_await std::move(preparing);
    co_return info;
}

QCoro::Task<std::optional<ZelmoraTtsEngineInfo>> ZelmoraTtsBookReader::prepareWithFallback(quint64 session)
{
    const std::shared_ptr<Life> life = m_life;
    ZelmoraTtsModelAccess &models = m_deps.models; // outlives the engine: a lease is given back even then
    bool retried = false;
    for (;;) {
        const ZelmoraTtsInstalledModel model = co_await models.acquireLease();
        if (gone(life, session)) {
            co_await models.releaseLease();
            co_return std::nullopt;
        }
        m_leases[session] = model;
        std::exception_ptr error;
        try {
            QCoro::Task<ZelmoraTtsEngineInfo> preparing = prepareEngine(model);
            ZelmoraTtsEngineInfo info = co_await std::move(preparing);
            co_return info;
        } catch (...) {
            error = std::current_exception();
        }
        if (!life->alive)
            co_return std::nullopt;
        bool rollBack = false;
        try {
            std::rethrow_exception(error);
        } catch (const ZelmoraTtsRuntimeException &failure) {
            rollBack = !retried && failure.isModelPreparationFailure() && !gone(life, session);
        } catch (...) {
        }
        if (!rollBack)
            std::rethrow_exception(error);
        const bool restored = co_await m_deps.models.restoreAfterPreparationFailure(model);
        if (!life->alive)
            co_return std::nullopt;
        if (!restored)
            std::rethrow_exception(error);
        if (m_leases.erase(session) > 0)
            co_await m_deps.models.releaseLease();
        if (gone(life, session))
            co_return std::nullopt;
        retried = true;
    }
}
