#pragma once

#include "app/services/read_aloud/zelmora_tts_engine_info.h"
#include "app/services/read_aloud/zelmora_tts_synthesized_clip.h"
#include "engine/binary_messenger.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class Clock;

// The application end of the synthesis channel: prepares the host's synthesiser and has it write clips. Error
// answers become ZelmoraTtsRuntimeException with the host's Kazakh message and code; other errors pass through.
class ZelmoraTtsRuntime {
public:
    static constexpr const char *kChannelName = "com.zelmora.app/zelmora_tts";

    // The clock times each synthesis request on its steady time.
    ZelmoraTtsRuntime(BinaryMessenger appEnd, Clock &clock);

    QCoro::Task<ZelmoraTtsEngineInfo> prepare(QString modelPath, QString expectedSha256);
    QCoro::Task<ZelmoraTtsSynthesizedClip> synthesizeToFile(
        QList<int> tokens, QList<int> stress, int voiceIndex, double speed, QString outputPath, int nfe, int seed);
    // Stops the synthesis in flight; never fails.
    QCoro::Task<> cancel();

private:
    BinaryMessenger m_messenger;
    Clock &m_clock;
};
