#pragma once

#include <QString>

// Where a read-aloud session is.
enum class ZelmoraTtsPlaybackPhase { idle, downloadingModel, preparingEngine, synthesizing, playing, paused, error };

// "ZelmoraTtsPlaybackPhase." followed by the value's name.
QString zelmoraTtsPlaybackPhaseText(ZelmoraTtsPlaybackPhase phase);
