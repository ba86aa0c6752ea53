#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BackendStandIn;

// The dubbing server under "/api/VideoDub" for the stand-in: it is ready, offers two voices and no media tools,
// and takes uploads as jobs. A job cuts the uploaded length into passages of a second, and each time its status is
// asked it moves one step: one more passage is ready (its dubbed speech a short tone as raw 16-bit PCM), and the
// step after the last completes the job with dubbed sound and a timeline. Pause holds a job where it is.
class StandInDubbing {
public:
    static constexpr int kSampleRate = 16000;
    // The dubbed speech of each passage, as long as its source span.
    static constexpr int kSpeechMs = 800;

    // A job as the stand-in holds it.
    struct Job {
        QString id;
        QString targetLanguage;
        QString voice;
        double durationSeconds = 0;
        qint64 uploadedBytes = 0;
        int passages = 0;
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

    // The raw PCM of one passage's dubbed speech.
    static QByteArray speech();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
