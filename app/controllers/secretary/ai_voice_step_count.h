#pragma once

class QObject;

// Counts the steps an object runs, each from its first line to its end, and deletes the object on a later turn
// once asked to and no step runs: a step that resumes after its owner went reads only a live object.
class AiVoiceStepCount {
public:
    explicit AiVoiceStepCount(QObject &owner)
        : m_owner(owner)
    {
    }

    class Step {
    public:
        explicit Step(AiVoiceStepCount &count)
            : m_count(count)
        {
            ++count.m_running;
        }
        ~Step() { m_count.end(); }
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        AiVoiceStepCount &m_count;
    };

    int running() const { return m_running; }
    // The owner goes once no step runs: now when none does.
    void deleteWhenDone();

private:
    void end();
    void scheduleDelete();

    QObject &m_owner;
    int m_running = 0;
    bool m_deleteWhenDone = false;
    bool m_deleteScheduled = false;
};
