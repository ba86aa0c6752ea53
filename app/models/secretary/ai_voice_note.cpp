/*
 * Returns a marked copy and leaves the note itself unchanged.
 */
#include "app/models/secretary/ai_voice_note.h"

AiVoiceNote AiVoiceNote::asTranscribed() const
{
    AiVoiceNote copy = *this;
    copy.transcribed = true;
    return copy;
}
