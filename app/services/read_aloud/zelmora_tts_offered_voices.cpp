/*
 * Narrows the engine's speaker list to the ones on offer and turns a saved or wanted choice into a
 * place in that shorter list. of() fills both lists in step, so a place in speakers gives the
 * engine's own number at the same place in engineIndices. kept() and chosen() need at least one
 * speaker, which of() ensures by throwing.
 */
#include "app/services/read_aloud/zelmora_tts_offered_voices.h"

#include "app/services/read_aloud/zelmora_tts_reader_texts.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"

#include <algorithm>

namespace {

// The one engine speaker that is never offered.
const QString kDroppedSpeaker = QStringLiteral("арман (терең дауыс)");

} // namespace

ZelmoraTtsOfferedVoices ZelmoraTtsOfferedVoices::of(const ZelmoraTtsEngineInfo &info)
{
    ZelmoraTtsOfferedVoices voices;
    for (qsizetype i = 0; i < info.speakers.size(); ++i) {
        if (info.speakers[i].trimmed().toLower() == kDroppedSpeaker)
            continue;
        voices.speakers.append(info.speakers[i]);
        voices.engineIndices.append(int(i));
    }
    if (voices.speakers.isEmpty())
        throw ZelmoraTtsRuntimeException(ZelmoraTtsReaderTexts::noSpeaker);
    const int engineDefault = std::clamp(info.defaultVoiceIndex, 0, std::max(0, int(info.speakers.size()) - 1));
    // With the dropped speaker at 1 and the engine's default at 2, engineIndices is 0, 2 and the
    // default's place is 1. If the default itself was dropped this is -1, which chosen() raises to
    // 0.
    voices.defaultVoice = int(voices.engineIndices.indexOf(engineDefault));
    return voices;
}

int ZelmoraTtsOfferedVoices::kept(int selected) const
{
    return std::clamp(selected, 0, int(speakers.size()) - 1);
}

int ZelmoraTtsOfferedVoices::chosen(const std::optional<QString> &wanted) const
{
    const int place = ZelmoraTtsVoicePreferences::indexIn(speakers, wanted);
    return std::clamp(place >= 0 ? place : defaultVoice, 0, int(speakers.size()) - 1);
}
