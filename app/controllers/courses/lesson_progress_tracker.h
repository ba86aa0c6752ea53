#pragma once

#include "app/controllers/courses/lesson_player_sources.h"

#include <chrono>
#include <memory>
#include <optional>

class LessonPlayerController;

// A lesson's progress as the player moves: where a run resumes, when the position is saved, and the open,
// progress and completion events for the recommendation service. It reads the lesson, its duration and its kind
// from the player it serves.
class LessonProgressTracker {
public:
    LessonProgressTracker(const LessonPlayerController &player, std::shared_ptr<const LessonPlayerSources> sources);

    // A new run: nothing saved, sent or stored to resume from yet.
    void reset();
    void setResumeEntry(std::optional<MediaProgressEntry> entry);
    std::optional<qint64> resolveResumePosition() const;
    // The player was moved to the resume position: that position counts as saved.
    void resumedAt(qint64 seconds);

    void syncPlaybackProgress(std::chrono::milliseconds position, bool force = false, bool isCompleted = false);
    void trackCompletionIfNeeded(std::chrono::milliseconds position);
    void trackOpen();

private:
    const LessonPlayerOpening &opening() const;
    qint64 knownDurationSeconds() const;
    QString contentType() const;
    void sendEvent(QString eventType, QString source, std::optional<qint64> percent, std::optional<qint64> seconds);

    const LessonPlayerController &m_player;
    std::shared_ptr<const LessonPlayerSources> m_sources;
    bool m_completionTracked = false;
    std::optional<qint64> m_lastSavedPositionSeconds;
    std::optional<qint64> m_lastProgressEventSeconds;
    std::optional<MediaProgressEntry> m_resumeEntry;
};
