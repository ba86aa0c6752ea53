/*
 * Turns a playback phase into its qualified name by a switch over the enum's values.
 */
#include "app/models/read_aloud/zelmora_tts_playback_phase.h"

QString zelmoraTtsPlaybackPhaseText(ZelmoraTtsPlaybackPhase phase)
{
    // The switch has no default branch, so a compiler can warn when a new phase lacks a case. A
    // value outside the enum keeps this initial name and reads as idle.
    const char *name = "idle";
    switch (phase) {
    case ZelmoraTtsPlaybackPhase::idle:
        name = "idle";
        break;
    case ZelmoraTtsPlaybackPhase::downloadingModel:
        name = "downloadingModel";
        break;
    case ZelmoraTtsPlaybackPhase::preparingEngine:
        name = "preparingEngine";
        break;
    case ZelmoraTtsPlaybackPhase::synthesizing:
        name = "synthesizing";
        break;
    case ZelmoraTtsPlaybackPhase::playing:
        name = "playing";
        break;
    case ZelmoraTtsPlaybackPhase::paused:
        name = "paused";
        break;
    case ZelmoraTtsPlaybackPhase::error:
        name = "error";
        break;
    }
    return QStringLiteral("ZelmoraTtsPlaybackPhase.") + QLatin1String(name);
}
