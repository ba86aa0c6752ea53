#include "app/controllers/secretary/ai_voice_step_count.h"

#include <QObject>

void AiVoiceStepCount::deleteWhenDone()
{
    m_deleteWhenDone = true;
    if (m_running == 0)
        scheduleDelete();
}

void AiVoiceStepCount::end()
{
    --m_running;
    if (m_running == 0 && m_deleteWhenDone)
        scheduleDelete(); // on a later turn: the step that ended here is still returning
}

void AiVoiceStepCount::scheduleDelete()
{
    if (m_deleteScheduled)
        return;
    m_deleteScheduled = true;
    m_owner.deleteLater();
}
