#pragma once

#include "engine/encodable_value.h"

#include <QStringList>

// What preparing the synthesiser answers: its voices, its default voice and NFE, and the machine it runs on.
struct ZelmoraTtsEngineInfo {
    QStringList speakers;
    int defaultVoiceIndex = 0;
    int defaultNfe = 16;
    int cpuCores = 1;
    int totalMemoryMb = 0;
    int availableMemoryMb = 0;
    bool punctuationProsody = false;

    // Absent keys take their defaults ("speakers": "F2"; "cpuCores": this machine's processors); a numeric key
    // holding something else than a number throws FormatError.
    static ZelmoraTtsEngineInfo fromMap(const EncodableMap &map);

    bool operator==(const ZelmoraTtsEngineInfo &) const = default;
};
