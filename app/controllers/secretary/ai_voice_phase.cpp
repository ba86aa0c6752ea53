/*
 * Turns a phase into its fixed text name, for example Recording into "AiVoicePhase.recording".
 */
#include "app/controllers/secretary/ai_voice_phase.h"

using namespace Qt::StringLiterals;

QString aiVoicePhaseName(AiVoicePhase phase)
{
    switch (phase) {
    case AiVoicePhase::Idle:
        return u"AiVoicePhase.idle"_s;
    case AiVoicePhase::Preparing:
        return u"AiVoicePhase.preparing"_s;
    case AiVoicePhase::Recording:
        return u"AiVoicePhase.recording"_s;
    case AiVoicePhase::Saving:
        return u"AiVoicePhase.saving"_s;
    case AiVoicePhase::Transcribing:
        return u"AiVoicePhase.transcribing"_s;
    case AiVoicePhase::Cancelling:
        return u"AiVoicePhase.cancelling"_s;
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new phase lacks a name.
    return {};
}
