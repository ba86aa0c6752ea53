/*
 * Runs one engine request, with at most one repeat, and turns the outcome into a clip, nothing or
 * an exception. synthesize reserves a file path, marks the session as busy and leaves the engine
 * call to send, which captures failures so they can be sorted after the await. The shared life
 * object tells, once a send returns, whether the reader still exists and whether the session is
 * still current.
 */
#include "app/services/read_aloud/zelmora_tts_chunk_synthesis.h"

#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/services/read_aloud/zelmora_tts_book_reader_life.h"
#include "app/services/read_aloud/zelmora_tts_clip_folder.h"
#include "app/services/read_aloud/zelmora_tts_engine_leases.h"
#include "app/services/read_aloud/zelmora_tts_phonemized.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_synthesis_pace.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"

ZelmoraTtsChunkSynthesis::ZelmoraTtsChunkSynthesis(Parts parts)
    : m_parts(parts)
{
}

QCoro::Task<> ZelmoraTtsChunkSynthesis::send(std::optional<ZelmoraTtsSynthesizedClip> &result,
    std::exception_ptr &error, ZelmoraTtsPhonemized phonemized, QString path, int seed)
{
    // Cleared so that a repeat which succeeds does not keep the first failure.
    error = nullptr;
    try {
        // An index outside the list falls back to engine voice 0.
        const int voice = m_parts.voiceEngineIndices.value(m_parts.state.selectedVoiceIndex, 0);
        const int nfe = m_parts.pace.nfeForNextClip();
        QCoro::Task<ZelmoraTtsSynthesizedClip> sending = m_parts.runtime.synthesizeToFile(
            phonemized.tokenIds(), phonemized.stress(), voice, m_parts.state.speed, path, nfe, seed);
        result = co_await std::move(sending);
    } catch (...) {
        error = std::current_exception();
    }
}

QCoro::Task<std::optional<ZelmoraTtsSynthesizedClip>> ZelmoraTtsChunkSynthesis::synthesize(
    std::shared_ptr<ZelmoraTtsReaderLife> life, quint64 session, ZelmoraTtsPhonemized phonemized, int requestNumber)
{
    if (life->gone(session) || phonemized.isEmpty())
        co_return std::nullopt;
    const QString path = m_parts.clips.newClipPath(session);
    // Both sends of a request use this seed and the same path: request 3 gives 45 each time.
    const int seed = 42 + requestNumber;
    // Leaves the mark alone if another session has set its own meanwhile.
    auto endRequest = [this, session] {
        if (m_synthesizingSession == session)
            m_synthesizingSession.reset();
    };

    m_synthesizingSession = session;
    std::optional<ZelmoraTtsSynthesizedClip> result;
    std::exception_ptr error;
    co_await send(result, error, phonemized, path, seed);
    // Must precede any use of members: once alive is false, this object can no longer be relied
    // on.
    if (!life->alive)
        co_return std::nullopt;

    if (error && !life->gone(session)) {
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
            bool held = true;
            std::exception_ptr prepareError;
            try {
                QCoro::Task<bool> preparing = m_parts.leases.reprepare(session);
                held = co_await std::move(preparing);
            } catch (...) {
                prepareError = std::current_exception();
            }
            // Without a hold there is no repeat, and the engine's first error stays the outcome.
            if (!held) {
                retry = Retry::None;
            } else {
                if (!life->alive)
                    co_return std::nullopt;
                if (life->gone(session)) {
                    endRequest();
                    m_parts.clips.remove(path);
                    co_return std::nullopt;
                }
                // A failed preparation replaces the engine's first error, so the caller learns of
                // the later cause.
                if (prepareError) {
                    error = prepareError;
                    retry = Retry::None;
                }
            }
        }
        // There is no loop: a failure of this second send, cancelled or not, is final.
        if (retry != Retry::None) {
            co_await send(result, error, phonemized, path, seed);
            if (!life->alive)
                co_return std::nullopt;
        }
    }
    endRequest();
    // The file goes in either case; the exception is passed on only while the session is still
    // current.
    if (error) {
        m_parts.clips.remove(path);
        if (life->gone(session))
            co_return std::nullopt;
        std::rethrow_exception(error);
    }
    if (!result || life->gone(session)) {
        m_parts.clips.remove(path);
        co_return std::nullopt;
    }
    co_return result;
}
