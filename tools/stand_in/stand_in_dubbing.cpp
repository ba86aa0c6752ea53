/*
 * Plays a dubbing server whose jobs advance only when they are asked about, so no timer or worker
 * thread is involved. An upload becomes a job in a shared state; later requests find it by the id
 * in their path, and each status request moves it on. Passage times and sound are computed afresh
 * from the passage's index and length, so the segment list, the timeline and the audio agree
 * without being stored. One mutex guards the jobs, for the request handlers as well as for the
 * tests that look in.
 */
#include "tools/stand_in/stand_in_dubbing.h"

#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_json.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

const QString kPrefix = u"/api/VideoDub"_s;

StandInAnswer noJob()
{
    return StandInAnswer::json(R"({"error":"Job not found"})", 404);
}

// Where a passage is spoken in the source and how long its dubbed speech lasts.
struct Passage {
    qint64 startMs = 0;
    qint64 endMs = 0;
    qint64 speechMs = 0;
};

// For passages of 1000 ms, passage 0 is spoken from 100 to 900 and its dubbed speech lasts 1000
// ms; passage 1 is spoken from 1100 to 1900 and its speech lasts 600 ms.
Passage passageAt(int index, qint64 passageMs)
{
    const qint64 start = index * passageMs + passageMs / 10;
    const qint64 spoken = passageMs * 8 / 10;
    return {start, start + spoken, index % 2 == 0 ? spoken * 5 / 4 : spoken * 3 / 4};
}

// The passage's place in the source and in the dubbed track: its speech starts where the source's does, moved by
// what the speech of the passages before it added or took.
ordered_json passage(int index, qint64 passageMs, bool ready)
{
    const Passage at = passageAt(index, passageMs);
    // With 1000 ms passages, passage 0 adds 200 ms, so passage 1 starts at 1300 instead of 1100
    // and ends at 1900. It takes 200 ms back, so passage 2 starts at 2100, unmoved.
    qint64 shift = 0;
    for (int before = 0; before < index; ++before) {
        const Passage earlier = passageAt(before, passageMs);
        shift += earlier.speechMs - (earlier.endMs - earlier.startMs);
    }
    const qint64 dubbedStart = at.startMs + shift;
    return {{"index", index}, {"startMs", at.startMs}, {"endMs", at.endMs}, {"dubbedStartMs", dubbedStart},
        {"dubbedEndMs", dubbedStart + at.speechMs}, {"audioDurationMs", at.speechMs},
        {"sampleRate", StandInDubbing::kSampleRate}, {"speaker", "SPEAKER_00"}, {"speakerGender", "female"},
        {"emotion", "neutral"}, {"voice", "Kore"}, {"sourceText", "Passage " + std::to_string(index + 1)},
        {"translatedText", "Үзінді " + std::to_string(index + 1)}, {"ready", ready}};
}

} // namespace

// The request handlers lock the mutex themselves. status() and idInReply() do not, and rely on the
// caller holding it; locking again there would deadlock.
struct StandInDubbing::State {
    mutable std::mutex mutex;
    std::map<QString, Job> jobs;
    QStringList order;
    int made = 0;
    // Changes only the id written into replies; lookups use the real one. It runs with the mutex
    // held, so it must not call back into StandInDubbing's jobIds() or job().
    std::function<QString(const QString &)> replyId;

    std::string idInReply(const Job &job) const { return (replyId ? replyId(job.id) : job.id).toStdString(); }

    ordered_json status(const Job &job) const
    {
        QString name = u"Synthesizing"_s;
        if (job.completed)
            name = u"Completed"_s;
        else if (job.paused)
            name = u"Paused"_s;
        // Dividing by one more than the passages keeps progress under 100 until the job completes:
        // 60 of 60 ready gives 6000 / 61 = 98.
        const qint64 progress = job.completed ? 100 : qint64(job.ready) * 100 / (job.passages + 1);
        return {{"jobId", idInReply(job)}, {"status", name.toStdString()}, {"progress", progress}, {"stage", ""},
            {"dubbingAvailable", job.completed}, {"hasAudio", job.completed}, {"errorMessage", nullptr}};
    }

    StandInAnswer create(const StandInRequest &request)
    {
        Job job;
        bool hasAudio = false;
        for (const StandInRequest::Part &part : request.parts) {
            if (part.name == u"AudioFile"_s) {
                hasAudio = !part.content.isEmpty();
                job.uploadedBytes = part.content.size();
            } else if (part.name == u"TargetLanguage"_s) {
                job.targetLanguage = QString::fromUtf8(part.content);
            } else if (part.name == u"Voice"_s) {
                job.voice = QString::fromUtf8(part.content);
            } else if (part.name == u"DurationSeconds"_s) {
                job.durationSeconds = QString::fromUtf8(part.content).toDouble();
            }
        }
        // A duration that does not parse reads as 0 and is refused; written as a negated
        // comparison, the test refuses NaN too.
        if (!hasAudio || job.targetLanguage.isEmpty() || !(job.durationSeconds > 0))
            return StandInAnswer::json(
                R"({"error":"AudioFile, TargetLanguage and DurationSeconds are required"})", 400);
        const std::lock_guard lock(mutex);
        // The counter never goes back, so the id of a removed job is not given out again.
        job.id = u"stand-in-dub-"_s + QString::number(++made);
        // Seconds, or whole seconds long enough that no more than the maximum fit.
        const qint64 lengthMs = qint64(job.durationSeconds * 1000);
        // Rounds up to whole seconds per passage: 60 s gives 1000 ms and 60 passages, 90 s gives
        // 2000 ms and 45. A 0.4 s upload divides to 0 passages, which the clamp lifts to 1. A
        // remainder shorter than a passage is dropped.
        job.passageMs = std::max<qint64>(1, (lengthMs + kMaxPassages * 1000 - 1) / (kMaxPassages * 1000)) * 1000;
        job.passages = int(std::clamp<qint64>(lengthMs / job.passageMs, 1, kMaxPassages));
        order << job.id;
        jobs[job.id] = job;
        return StandInAnswer::json(standInJson({{"jobId", job.id.toStdString()}, {"status", "Queued"}}));
    }

    // "<id>[/rest...]" under the prefix.
    static QStringList pathParts(const StandInRequest &request)
    {
        // The + 1 skips the slash after the prefix. The split yields at least one part, even for
        // an empty rest, so callers may take first() unchecked.
        return request.path.mid(kPrefix.size() + 1).split(u'/');
    }

    StandInAnswer get(const StandInRequest &request)
    {
        const QStringList parts = pathParts(request);
        const std::lock_guard lock(mutex);
        const auto found = jobs.find(parts.first());
        if (found == jobs.end())
            return noJob();
        Job &job = found->second;
        if (parts.size() == 1) {
            // Each look moves the job one step.
            if (!job.paused && !job.completed) {
                // 60 passages go 4 at a time: 15 looks make them all ready and the 16th completes
                // the job. With 50 the step is 3, and min() stops the 17th look at 50 instead of
                // 51.
                if (job.ready < job.passages)
                    job.ready = std::min(job.passages, job.ready + std::max(1, job.passages / 15));
                else
                    job.completed = true;
            }
            return StandInAnswer::json(standInJson(status(job)));
        }
        if (parts.size() == 2 && parts[1] == u"segments"_s) {
            ordered_json segments = ordered_json::array();
            for (int i = 0; i < job.passages; ++i)
                segments.push_back(passage(i, job.passageMs, i < job.ready));
            return StandInAnswer::json(standInJson({{"jobId", idInReply(job)}, {"totalCount", job.passages},
                {"readyCount", job.ready}, {"segments", segments}}));
        }
        if (parts.size() == 4 && parts[1] == u"segments"_s && parts[3] == u"audio"_s) {
            bool number = false;
            const int index = parts[2].toInt(&number);
            // Passages become ready in order, so the ready ones are exactly the indexes below
            // job.ready.
            if (!number || index < 0 || index >= job.ready)
                return StandInAnswer::json(R"({"error":"Segment not ready"})", 404);
            StandInAnswer answer;
            answer.body = speech(passageAt(index, job.passageMs).speechMs);
            answer.headers.set("Content-Type", "application/octet-stream");
            return answer;
        }
        if (parts.size() == 2 && parts[1] == u"timeline"_s) {
            ordered_json segments = ordered_json::array();
            for (int i = 0; i < job.passages; ++i) {
                // The timeline leaves out the ready flag, so the value passed for it does not show
                // in the answer.
                const ordered_json entry = passage(i, job.passageMs, true);
                segments.push_back({{"startMs", entry["startMs"]}, {"endMs", entry["endMs"]},
                    {"dubbedStartMs", entry["dubbedStartMs"]}, {"dubbedEndMs", entry["dubbedEndMs"]},
                    {"dubbedAudioDurationMs", entry["audioDurationMs"]}, {"sourceText", entry["sourceText"]},
                    {"translatedText", entry["translatedText"]}});
            }
            return StandInAnswer::json(standInJson(
                {{"summary", "Қысқа бейне, " + std::to_string(job.passages) + " үзінді."}, {"segments", segments}}));
        }
        return StandInAnswer::json(R"({"error":"Unknown dubbing endpoint"})", 404);
    }

    StandInAnswer post(const StandInRequest &request)
    {
        const QStringList parts = pathParts(request);
        const std::lock_guard lock(mutex);
        const auto found = jobs.find(parts.first());
        if (found == jobs.end() || parts.size() != 2)
            return noJob();
        Job &job = found->second;
        // A completed job cannot be paused; the request still succeeds and reports it as
        // completed.
        if (parts[1] == u"pause"_s)
            job.paused = !job.completed;
        else if (parts[1] == u"resume"_s)
            job.paused = false;
        else if (parts[1] == u"cleanup"_s)
            job.cleaned = true;
        else
            return StandInAnswer::json(R"({"error":"Unknown dubbing endpoint"})", 404);
        return StandInAnswer::json(standInJson(status(job)));
    }

    StandInAnswer remove(const StandInRequest &request)
    {
        const QStringList parts = pathParts(request);
        const std::lock_guard lock(mutex);
        // Only the job goes; its id stays in `order`, so jobIds() still lists it while job() finds
        // nothing.
        if (parts.size() != 1 || jobs.erase(parts.first()) == 0)
            return noJob();
        return StandInAnswer::json("{}");
    }
};

StandInDubbing::StandInDubbing()
    : m_state(std::make_shared<State>())
{
}

void StandInDubbing::serve(BackendStandIn &backEnd) const
{
    backEnd.route("GET", kPrefix + u"/readiness"_s, StandInAnswer::json(R"({"ready":true})"));
    backEnd.route("GET", kPrefix + u"/voices"_s,
        StandInAnswer::json(standInJson({{"defaultVoice", "Kore"},
            {"voices",
                ordered_json::array({{{"name", "Kore"}, {"label", "Kore · әйел дауысы"}},
                    {{"name", "Puck"}, {"label", "Puck · ер дауысы"}}})}})));
    backEnd.route("GET", kPrefix + u"/tools/manifest"_s, StandInAnswer::json(R"({"version":"1.0.0","artifacts":[]})"));
    // The responders hold the state itself, not this object, so they go on working after it is
    // destroyed.
    const std::shared_ptr<State> state = m_state;
    backEnd.routeResponder("POST", kPrefix, [state](const StandInRequest &request) { return state->create(request); });
    backEnd.routeUnder("GET", kPrefix, [state](const StandInRequest &request) { return state->get(request); });
    backEnd.routeUnder("POST", kPrefix, [state](const StandInRequest &request) { return state->post(request); });
    backEnd.routeUnder("DELETE", kPrefix, [state](const StandInRequest &request) { return state->remove(request); });
}

QStringList StandInDubbing::jobIds() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->order;
}

std::optional<StandInDubbing::Job> StandInDubbing::job(const QString &id) const
{
    const std::lock_guard lock(m_state->mutex);
    const auto found = m_state->jobs.find(id);
    if (found == m_state->jobs.end())
        return std::nullopt;
    return found->second;
}

void StandInDubbing::answerWithJobId(std::function<QString(const QString &id)> form) const
{
    const std::lock_guard lock(m_state->mutex);
    m_state->replyId = std::move(form);
}

QByteArray StandInDubbing::speech(qint64 ms)
{
    // One second gives 16000 samples, or 32,000 bytes. The buffer may start uninitialized because
    // the loop writes both bytes of every sample.
    const int samples = int(kSampleRate * ms / 1000);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // A peak of 0.3 * 32767, about 9830, stays well inside 16 bits.
        const double value = 0.3 * std::sin(2 * M_PI * 440.0 * i / kSampleRate);
        qToLittleEndian<qint16>(qint16(std::lround(value * 32767)), pcm.data() + 2 * i);
    }
    return pcm;
}
