#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BackendStandIn;

// The dubbing server under "/api/VideoDub" for the stand-in: it is ready, offers two voices and no media tools,
// and takes uploads as jobs. A job cuts the uploaded length into passages of a second (longer ones for long videos,
// so that there are at most 60), and each time its status is asked it moves one step: a few more passages are ready
// (a fifteenth of them, at least one), and the step after the last completes the job with dubbed sound and a
// timeline. Each passage speaks in the middle 80 % of its second; its dubbed speech (a tone as raw 16-bit PCM) is a
// quarter longer than that in even passages and a quarter shorter in odd ones, so the picture is stretched and
// squeezed in turn. Pause holds a job where it is.
class StandInDubbing {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kMaxPassages = 60;

    // A job as the stand-in holds it.
    struct Job {
        QString id;
        QString targetLanguage;
        QString voice;
        double durationSeconds = 0;
        qint64 uploadedBytes = 0;
        int passages = 0;
        qint64 passageMs = 1000;
        int ready = 0;
        bool paused = false;
        bool completed = false;
        bool cleaned = false;
    };

    StandInDubbing();

    // Routes the dubbing endpoints onto the stand-in; the jobs live as long as this object's routes.
    void serve(BackendStandIn &backEnd) const;

    QStringList jobIds() const;
    std::optional<Job> job(const QString &id) const;

    // A server that misbehaves: status and segment replies name the job as `form` gives it (a case-changed id, a
    // path), not as it was created.
    void answerWithJobId(std::function<QString(const QString &id)> form) const;

    // The raw PCM of a dubbed speech of that length.
    static QByteArray speech(qint64 ms);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
