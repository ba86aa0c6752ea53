#pragma once

#include "app/services/read_aloud/zelmora_tts_synthesized_clip.h"

#include <QList>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ZelmoraTtsClipFolder;
class ZelmoraTtsEngineLeases;
class ZelmoraTtsPhonemized;
class ZelmoraTtsRuntime;
class ZelmoraTtsSynthesisPace;
struct ZelmoraTtsReaderLife;
struct ZelmoraTtsReaderState;

// Synthesises one chunk of the book reader's session into a clip file, with the voice and speed the reader state
// holds at that moment. An engine that lost its preparation is prepared again and the chunk sent once more; a
// cancelled request is sent once more. UI thread only.
class ZelmoraTtsChunkSynthesis {
public:
    struct Parts {
        ZelmoraTtsRuntime &runtime;
        ZelmoraTtsClipFolder &clips;
        ZelmoraTtsEngineLeases &leases;
        ZelmoraTtsSynthesisPace &pace;
        const ZelmoraTtsReaderState &state;
        // The engine's index of each speaker the reader offers.
        const QList<int> &voiceEngineIndices;
    };

    explicit ZelmoraTtsChunkSynthesis(Parts parts);

    // The clip, or none when the session ended meanwhile (its file then deleted); throws what the engine threw.
    QCoro::Task<std::optional<ZelmoraTtsSynthesizedClip>> synthesize(std::shared_ptr<ZelmoraTtsReaderLife> life,
        quint64 session, ZelmoraTtsPhonemized phonemized, int requestNumber);
    // Whether a request of the session is with the engine now.
    bool isSynthesizing(quint64 session) const { return m_synthesizingSession == session; }

private:
    // Sends the chunk once; what the engine threw is put in `error`, not thrown.
    QCoro::Task<> send(std::optional<ZelmoraTtsSynthesizedClip> &result, std::exception_ptr &error,
        ZelmoraTtsPhonemized phonemized, QString path, int seed);

    Parts m_parts;
    std::optional<quint64> m_synthesizingSession;
};
