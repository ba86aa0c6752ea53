#pragma once

#include "app/services/read_aloud/zelmora_tts_engine_info.h"

#include <QList>
#include <QStringList>
#include <optional>

// The engine's speakers the book reader offers (all but the one never offered), with the engine's index of each
// and the place of the engine's default among them.
struct ZelmoraTtsOfferedVoices {
    QStringList speakers;
    QList<int> engineIndices;
    int defaultVoice = -1;

    // Throws ZelmoraTtsRuntimeException when the engine offers no speaker.
    static ZelmoraTtsOfferedVoices of(const ZelmoraTtsEngineInfo &info);

    // The voice kept from the last session, within the offered ones.
    int kept(int selected) const;
    // The place of the wanted speaker, or of the engine's default when it is not offered.
    int chosen(const std::optional<QString> &wanted) const;
};
