#pragma once

#include <QString>
#include <memory>

class BackendStandIn;

// The AI assistant for the stand-in: the capabilities and daily quota of a registered reader (a guest without a
// token), the reader's jobs, and article jobs started by POST that are queued at first and completed, with a
// canned answer naming the prompt, in every list read after the start. Deleting a job removes it.
class StandInAssistant {
public:
    static constexpr int kTextDailyLimit = 20;
    static constexpr int kTextMaxCharacters = 4000;
    static constexpr int kImageDailyLimit = 5;
    static constexpr int kImageMaxDimensionPx = 512;

    StandInAssistant();
    ~StandInAssistant();

    // The answer an article job for the prompt completes with.
    static QString articleAnswer(const QString &prompt);

    // Routes the assistant's endpoints onto the stand-in; the jobs live as long as its routes.
    void serve(BackendStandIn &backEnd) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
