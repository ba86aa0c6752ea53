#pragma once

#include <QString>

enum class AiVoicePhase { Idle, Preparing, Recording, Saving, Transcribing, Cancelling };

// "AiVoicePhase.idle" and so on.
QString aiVoicePhaseName(AiVoicePhase phase);
