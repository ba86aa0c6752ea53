#pragma once

#include <QString>

// One synthesised WAV file and its timings: the audio length the host reports and the wall time of the request.
struct ZelmoraTtsSynthesizedClip {
    QString path;
    double audioSeconds = 0.0;
    double synthesisSeconds = 0.0;
};
