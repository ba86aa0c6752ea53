/*
 * Serves a method channel that records speech, loads a recogniser and transcribes files, with
 * status, progress and level events on a second channel. Calls arrive on the main thread, which
 * owns the recorder and the recording's path; model work goes to one serial queue, which owns the
 * recogniser. A call for model work takes a cancellation token on arrival and carries it into its
 * queued job, while a generation number tells late main-thread callbacks that a cancel came
 * between. Closures that wait hold the state weakly and lock it when they run, so pending work
 * does not keep it alive.
 */
#include "host/ai_secretary_r4_bridge.h"

#include "engine/audio/audio_recorder.h"
#include "engine/audio/desktop_microphone_permission.h"
#include "engine/audio/qt_microphone_recorder.h"
#include "engine/audio/thread_tick_source.h"
#include "engine/private_temp_dir.h"
#include "host/archive/vospel_error.h"
#include "host/asr/unicode_text.h"
#include "host/channel_arguments.h"
#include "host/host_log.h"
#include "host/inference/zelmora_memory.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/main_queue.h"
#include "host/secretary/ai_secretary_r4_texts.h"
#include "host/secretary/media_duration.h"
#include "host/secretary/speech_recogniser.h"
#include "host/secretary/vospel_recogniser.h"
#include "host/serial_dispatch_queue.h"

#include <QMediaDevices>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;
namespace texts = AiSecretaryR4Texts;

namespace {
// The cancellation of one job, taken when its call arrives: a cancel reaches every job queued or running at that
// moment, and no later call can undo it.
struct JobCancellation {
    // Both flags are written from one thread and read from another: a cancel comes from the main
    // thread or a memory tick, while the job polls from the queue. forMemory only tells why a job
    // was stopped; cancelled is what stops it.
    std::atomic<bool> cancelled = false;
    std::atomic<bool> forMemory = false;
};
using JobToken = std::shared_ptr<JobCancellation>;

// What a job answers: a value, or an error code and message.
struct JobReply {
    std::optional<EncodableValue> value;
    std::string code;
    std::string message;

    // The default argument gives an optional that holds a null value, so a reply without data
    // still counts as success. A default-constructed JobReply holds no value and counts as a
    // failure.
    static JobReply success(EncodableValue value = {}) { return {std::move(value), {}, {}}; }
    static JobReply failure(std::string code, std::string message)
    {
        return {std::nullopt, std::move(code), std::move(message)};
    }
    bool isSuccess() const { return value.has_value(); }
    void send(const MethodResult &result) const
    {
        if (value)
            result.success(*value);
        else
            result.error(code, message);
    }
};

// A list whose every element is a string; nothing otherwise.
std::optional<std::vector<std::string>> stringListArgument(const EncodableMap &arguments, const char *key)
{
    // A missing key, a value that is no list and a list with one element of another type all give
    // nullopt, while an empty list gives an empty vector. Callers that need at least one entry
    // must test for both.
    const EncodableValue *value = channelArguments::find(arguments, key);
    const EncodableList *list = value ? value->getIf<EncodableList>() : nullptr;
    if (!list)
        return std::nullopt;
    std::vector<std::string> strings;
    for (const EncodableValue &element : *list) {
        const std::string *text = element.getIf<std::string>();
        if (!text)
            return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

std::string joinedWithSpaces(const std::vector<std::string> &texts)
{
    std::string joined;
    // The separator depends on what is joined so far, so an empty text in the middle leaves two
    // spaces: "a", "", "b" gives "a  b". The batch job therefore collects non-empty texts only.
    for (const std::string &text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

std::string lastCharacters(const std::string &text, std::size_t count)
{
    const std::vector<std::string> characters = unicodeText::characters(text);
    std::string tail;
    // Counts in characters as unicodeText splits them, not in bytes. The comparison comes before
    // the subtraction because the sizes are unsigned: 5 characters with count 3 start at index 2,
    // while 2 characters start at 0 instead of wrapping round.
    for (std::size_t i = characters.size() > count ? characters.size() - count : 0; i < characters.size(); ++i)
        tail += characters[i];
    return tail;
}

bool mentionsMemory(const std::string &description)
{
    // Lower-cased through QString, so that the Cyrillic word is matched in capitals too; the words
    // in the list must themselves be lower case.
    const std::string lower = QString::fromStdString(description).toLower().toStdString();
    for (const char *word : {"bad_alloc", "not enough memory", "out of memory", "жады"}) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

void removeFile(const fs::path &file)
{
    // The overload with an error code does not throw, so a file that is already gone or cannot be
    // removed does not disturb the reply that follows.
    std::error_code ignored;
    fs::remove(file, ignored);
}

EncodableMap event(const char *kind)
{
    EncodableMap map;
    map.emplace("event", kind);
    return map;
}
} // namespace

// The members fall into three groups: those under a lock, those touched by queue jobs only and
// those touched on the main thread only. The last two have no lock, so a new use of them must
// first get to the right thread, by m_queue.async or postToMainQueue.
class AiSecretaryR4Bridge::State : public std::enable_shared_from_this<State> {
public:
    explicit State(Dependencies dependencies)
        : m_dependencies(std::move(dependencies))
        , m_queue(kQueueLabel)
    {
    }

    void handle(const MethodCall &call, const MethodResult &result);
    void listen(EventSink sink)
    {
        const std::lock_guard guard(m_sinkLock);
        m_sink.emplace(std::move(sink));
    }
    void stopListening()
    {
        const std::lock_guard guard(m_sinkLock);
        m_sink.reset();
    }
    // Queued behind the jobs already waiting: the engine goes only once they are done, and only when none runs.
    void releaseEngineWhenIdle();
    void shutDown() { cancelEverything(); }
    // Reads a main-thread member without a lock, so it must be called there. The path is set while
    // recording and after finishRecording, and empty once stopRecording has handed the file to a
    // job, unless that job fails and puts it back.
    std::optional<fs::path> recordingPath() const { return m_recordingURL; }

private:
    // Jobs on the queue.
    void prepareEngine(JobToken token, fs::path modelPath, std::string sha, std::string modelName, MethodResult result);
    JobReply transcribeFile(const JobToken &token, const fs::path &file);
    JobReply transcribeBatch(const JobToken &token, std::vector<fs::path> files, std::vector<std::string> hotwords);
    void beginJob(const JobToken &token);
    void endJob();
    TickSource::Handle watchMemory(const JobToken &token);
    JobReply failed(const JobToken &token, const std::string &description);
    // The hash goes with the engine because prepareEngine compares both to decide whether the
    // loaded model can stay.
    void dropEngine()
    {
        m_engine.reset();
        m_loadedSha256.reset();
    }

    // Main thread.
    void transcribe(fs::path file, bool dictation, const MethodResult &result);
    void startRecording(const MethodResult &result);
    void startAfterPermission(bool granted, std::int64_t generation, const MethodResult &result);
    void startRecorder();
    void stopRecorder();
    void discardRecording();
    void emitLevel();
    void cancelEverything();
    JobToken newJob();

    // Called from the main thread and from queue jobs. The sink is used under the lock, so once
    // stopListening has returned no event reaches the old sink. The mutex is not recursive: a sink
    // that called listen or stopListening from within success would deadlock. Without a listener
    // the event is dropped.
    void postEvent(EncodableMap map)
    {
        const std::lock_guard guard(m_sinkLock);
        if (m_sink)
            m_sink->success(EncodableValue(std::move(map)));
    }
    void emitStatus(const std::string &message)
    {
        EncodableMap map = event("status");
        map.emplace("message", message);
        postEvent(std::move(map));
    }
    TickSource &ticks() { return *m_dependencies.ticks; }

    const Dependencies m_dependencies;
    // One control for the life of the state, handed to each recogniser that is built, so a cancel
    // reaches the running inference without touching the queue-only m_engine.
    const std::shared_ptr<ZelmoraORTRunControl> m_inference = std::make_shared<ZelmoraORTRunControl>();

    std::mutex m_cancellationLock; // the live jobs and the count of running ones
    // Weak, so a token lives only as long as the closures of its job; a finished job leaves an
    // expired entry behind.
    std::vector<std::weak_ptr<JobCancellation>> m_liveJobs;
    std::int64_t m_activeOperations = 0;

    std::mutex m_sinkLock;
    std::optional<EventSink> m_sink;

    // Queue only.
    std::shared_ptr<SpeechRecogniser> m_engine;
    std::optional<std::string> m_loadedSha256;

    // Main thread only.
    std::unique_ptr<AudioRecorder> m_recorder;
    std::optional<fs::path> m_recordingURL;
    std::optional<TickSource::Handle> m_timer;
    // Raised by cancelEverything. Work that returns to the main thread later compares the number
    // it started with: a recording asked for at 0 and cancelled, which makes it 1, is refused when
    // the permission answer arrives.
    std::int64_t m_recordingGeneration = 0;

    // Last, so it is destroyed first: no job runs against a half-destroyed state.
    SerialDispatchQueue m_queue;
};

void AiSecretaryR4Bridge::State::handle(const MethodCall &call, const MethodResult &result)
{
    static const EncodableMap kNoArguments;
    const EncodableMap *map = call.arguments.getIf<EncodableMap>();
    // Arguments that are missing or not a map are read as an empty map, so each branch meets them
    // as missing keys and answers with its own error.
    const EncodableMap &arguments = map ? *map : kNoArguments;
    const std::weak_ptr<State> weak = weak_from_this();

    if (call.method == "prepare") {
        const JobToken token = newJob();
        const std::string *path = channelArguments::string(arguments, "modelPath");
        const std::string *sha = channelArguments::string(arguments, "expectedSha256");
        // Only the length of the hash is tested here, 64 characters as in a SHA-256 written in
        // hex; whether it fits the model is left to the recogniser's constructor.
        if (!path || path->empty() || !sha || unicodeText::characterCount(*sha) != 64) {
            result.error("model_missing", texts::modelMissing);
            return;
        }
        const std::string *name = channelArguments::string(arguments, "modelName");
        // The strings are copied into the closure because the pointers lead into the call's
        // arguments, which need not outlive this method.
        m_queue.async([weak, token, path = *path, sha = *sha, name = name ? *name : texts::defaultModelName, result] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->prepareEngine(token, path, sha, name, result);
        });
    } else if (call.method == "startRecording") {
        startRecording(result);
    } else if (call.method == "finishRecording") {
        if (!m_recordingURL) {
            result.error("not_recording", texts::notRecording);
            return;
        }
        // The path stays set, so a later stopRecording can still transcribe the finished file, a
        // cancel can delete it and a new recording can replace it.
        stopRecorder();
        result.success();
    } else if (call.method == "stopRecording") {
        if (!m_recordingURL) {
            result.error("not_recording", texts::notRecording);
            return;
        }
        // The path is taken out of the state before the job is queued, so the file now belongs to
        // the job and a cancel no longer deletes it here. The recorder is stopped first, so the
        // job does not open a file that is still being recorded.
        const fs::path file = *m_recordingURL;
        m_recordingURL.reset();
        stopRecorder();
        transcribe(file, true, result);
    } else if (call.method == "cancelRecording") {
        cancelEverything();
        result.success();
    } else if (call.method == "transcribeFile") {
        const std::string *path = channelArguments::string(arguments, "path");
        if (!path) {
            result.error("file_missing", texts::fileMissing);
            return;
        }
        transcribe(*path, false, result);
    } else if (call.method == "transcribeFiles") {
        const std::optional<std::vector<std::string>> paths = stringListArgument(arguments, "paths");
        if (!paths || paths->empty()) {
            result.error("file_missing", texts::filesMissing);
            return;
        }
        // The context prompt is accepted and plays no part: recognition takes only the hot words.
        std::vector<std::string> hotwords
            = stringListArgument(arguments, "hotwords").value_or(std::vector<std::string> {});
        std::vector<fs::path> files(paths->begin(), paths->end());
        const JobToken token = newJob();
        m_queue.async([weak, token, files = std::move(files), hotwords = std::move(hotwords), result] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->transcribeBatch(token, files, hotwords).send(result);
        });
    } else if (call.method == "dispose") {
        // Waiting jobs keep their turn but find their tokens cancelled; the engine is dropped
        // behind them and the answer is sent after that.
        cancelEverything();
        m_queue.async([weak, result] {
            if (const std::shared_ptr<State> state = weak.lock()) {
                state->dropEngine();
                result.success();
            }
        });
    } else {
        result.notImplemented();
    }
}

JobToken AiSecretaryR4Bridge::State::newJob()
{
    auto token = std::make_shared<JobCancellation>();
    const std::lock_guard guard(m_cancellationLock);
    // Without this the list would grow by one entry per job until the next cancel.
    std::erase_if(m_liveJobs, [](const std::weak_ptr<JobCancellation> &job) { return job.expired(); });
    m_liveJobs.push_back(token);
    return token;
}

// A job that begins at the same moment is caught either way. If beginJob has already reset the run
// control, the cancel after the loop comes later and holds; if the tokens were marked first,
// beginJob sees the flag and cancels the control itself. Swapping the loop and that cancel would
// open a gap between the two.
void AiSecretaryR4Bridge::State::cancelEverything()
{
    ++m_recordingGeneration;
    {
        const std::lock_guard guard(m_cancellationLock);
        for (const std::weak_ptr<JobCancellation> &job : m_liveJobs) {
            if (const JobToken token = job.lock())
                token->cancelled = true;
        }
        m_liveJobs.clear();
    }
    m_inference->cancel();
    discardRecording();
}

// The reset also clears a cancel that came while nothing was running, which would otherwise stop
// the next job. It shares the lock with cancelEverything's marking of tokens, so the flag read
// here cannot change between the reset and the test.
void AiSecretaryR4Bridge::State::beginJob(const JobToken &token)
{
    const std::lock_guard guard(m_cancellationLock);
    ++m_activeOperations;
    // The run control serves the running job only: cleared for it, and cancelled again when its own call was.
    m_inference->reset();
    if (token->cancelled)
        m_inference->cancel();
}

void AiSecretaryR4Bridge::State::endJob()
{
    const std::lock_guard guard(m_cancellationLock);
    m_activeOperations = std::max<std::int64_t>(m_activeOperations - 1, 0);
}

// The caller must give the handle back to ticks().stop when its job ends. The first tick comes at
// once, so a job that starts with too little memory is stopped without waiting an interval.
TickSource::Handle AiSecretaryR4Bridge::State::watchMemory(const JobToken &token)
{
    const std::weak_ptr<State> weak = weak_from_this();
    return ticks().start(kMemoryWatchInterval, TickSource::FirstTick::AtOnce, [weak, token] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        const std::uint64_t available = state->m_dependencies.availableMemory();
        // A reading of 0 is ignored rather than taken as exhausted memory.
        if (available > 0 && available < kMemoryThreshold) {
            // The reason is set before the flag that stops the job, so a job that ends because it
            // saw cancelled also finds forMemory set.
            token->forMemory = true;
            token->cancelled = true;
            state->m_inference->cancel();
        }
    });
}

// The token may be null, as when the recorder fails to start. The text alone can also decide:
// "std::bad_alloc" is answered as memory_pressure with no flag set. The original description then
// goes to the log only.
JobReply AiSecretaryR4Bridge::State::failed(const JobToken &token, const std::string &description)
{
    const bool memory = (token && token->forMemory) || mentionsMemory(description);
    qCWarning(hostLog, "[VospelASR] failed (memory=%s): %s", memory ? "true" : "false", description.c_str());
    if (memory)
        return JobReply::failure("memory_pressure", texts::memoryPressure);
    return JobReply::failure("vospel_error", description);
}

void AiSecretaryR4Bridge::State::prepareEngine(
    JobToken token, fs::path modelPath, std::string sha, std::string modelName, MethodResult result)
{
    beginJob(token);
    // Makes two spellings of one path compare equal, so "models/../models/a" does not reload
    // "models/a". It works on the text alone and does not resolve symbolic links.
    const fs::path url = fs::absolute(modelPath).lexically_normal();
    std::optional<std::string> failure;
    if (!(m_engine && m_engine->modelPath() == url && m_loadedSha256 == sha)) {
        // Asks the other holders of models to let go before this one loads. The state passes
        // itself as sender, by which its own observer knows to ignore the notice.
        NotificationCenter::defaultCenter().post(NotificationCenter::kReleaseInactiveOnnxModels, this);
        emitStatus(modelName + texts::preparingSuffix);
        // The old recogniser goes before the new one is built: one model set in memory.
        dropEngine();
        try {
            m_engine = m_dependencies.makeRecogniser(url, sha, m_inference);
            // Set only once the recogniser is built, so a constructor that throws leaves neither
            // an engine nor a hash, and the next prepare tries again.
            m_loadedSha256 = sha;
        } catch (const std::exception &error) {
            dropEngine();
            failure = error.what();
        }
    }
    if (!failure && token->forMemory) {
        dropEngine();
        failure = texts::memoryPressure;
    }
    if (failure) {
        if (token->forMemory)
            dropEngine();
        failed(token, *failure).send(result);
    } else {
        emitStatus(m_engine->modelName() + texts::readySuffix);
        result.success();
    }
    endJob();
}

// Dictation marks a file that was recorded here and that the job must delete or give back; a file
// named by the caller is never removed. Replies go out from the queue's thread, except for a
// failed dictation, which answers from the main thread.
void AiSecretaryR4Bridge::State::transcribe(fs::path file, bool dictation, const MethodResult &result)
{
    const JobToken token = newJob();
    const std::int64_t generation = m_recordingGeneration;
    const std::weak_ptr<State> weak = weak_from_this();
    m_queue.async([weak, token, file, dictation, generation, result] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        const JobReply reply = state->transcribeFile(token, file);
        if (!dictation || reply.isSuccess()) {
            if (dictation)
                removeFile(file);
            reply.send(result);
            return;
        }
        // A dictation that failed is kept again, so that prepare-and-repeat finds it, unless a cancel or a newer
        // recording came meanwhile.
        postToMainQueue([weak, file, generation, reply, result] {
            const std::shared_ptr<State> state = weak.lock();
            // The file returns only to an empty slot of the same generation. A dictation stopped
            // at generation 4 that fails with "not_prepared" is put back, so prepare and a second
            // stopRecording can use it; had a cancel made it 5, the file is deleted. It is also
            // deleted when the state is gone.
            if (state && generation == state->m_recordingGeneration && !state->m_recordingURL && !state->m_recorder)
                state->m_recordingURL = file;
            else
                removeFile(file);
            reply.send(result);
        });
    });
}

JobReply AiSecretaryR4Bridge::State::transcribeFile(const JobToken &token, const fs::path &file)
{
    beginJob(token);
    const TickSource::Handle watch = watchMemory(token);
    JobReply reply;
    if (!m_engine) {
        reply = JobReply::failure("not_prepared", texts::notPrepared);
    } else {
        const std::string modelName = m_engine->modelName();
        emitStatus(modelName + texts::recognisingSuffix);
        try {
            // The recogniser polls the token through the first callback and gets no hot words. The
            // progress callback may use this directly because the queued closure holds the state
            // for the whole call.
            EncodableMap map = m_engine->transcribe(
                file, [token] { return token->cancelled.load(); }, {},
                [this](double processed, double total, const std::string &partial) {
                    EncodableMap progress = event("progress");
                    progress.emplace("processed", processed);
                    progress.emplace("total", total);
                    progress.emplace("partial", partial);
                    postEvent(std::move(progress));
                });
            emitStatus(modelName + texts::readySuffix);
            reply = JobReply::success(std::move(map));
        } catch (const std::exception &error) {
            // Only a stop for memory gives up the model here; after a plain cancel or a bad file
            // it stays loaded for the next job.
            if (token->forMemory)
                dropEngine();
            reply = failed(token, error.what());
        }
    }
    // Stopped before the job ends, since a later tick would cancel the run control that the next
    // job shares.
    ticks().stop(watch);
    endJob();
    return reply;
}

// The files succeed or fail together: an exception or a cancel in one of them drops the texts
// already collected, and the reply is an error.
JobReply AiSecretaryR4Bridge::State::transcribeBatch(
    const JobToken &token, std::vector<fs::path> files, std::vector<std::string> hotwords)
{
    beginJob(token);
    const TickSource::Handle watch = watchMemory(token);
    JobReply reply;
    if (!m_engine) {
        reply = JobReply::failure("not_prepared", texts::notPrepared);
    } else {
        std::vector<double> durations;
        double sum = 0;
        for (const fs::path &file : files) {
            // All durations are measured before the first transcription, so that each progress
            // event can carry the same total.
            durations.push_back(mediaDurationSeconds(file));
            sum += durations.back();
        }
        // Keeps the total above zero when no file has a measurable length, so a listener can
        // divide by it.
        const double total = std::max(sum, 0.001);
        const std::string modelName = m_engine->modelName();
        std::vector<std::string> textsSoFar;
        std::vector<std::string> rawTexts;
        double offset = 0;
        std::int64_t segments = 0;
        try {
            const VospelSpeechContext context {hotwords};
            for (std::size_t i = 0; i < files.size(); ++i) {
                // Catches a cancel that came between two files, before the next one is announced.
                if (token->cancelled)
                    throw VospelError(texts::batchCancelled);
                emitStatus(modelName + " · " + std::to_string(i + 1) + "/" + std::to_string(files.size())
                    + texts::batchFileSuffix);
                const EncodableMap result = m_engine->transcribe(
                    files[i], [token] { return token->cancelled.load(); }, context,
                    [&](double processed, double, const std::string &partial) {
                        EncodableMap progress = event("progress");
                        // Shifts the position within the file to one within the batch. With files
                        // of 10, 20 and 30 seconds, 5 seconds into the second gives 15 of 60.
                        progress.emplace("processed", offset + processed);
                        progress.emplace("total", total);
                        // Shows the end of the whole batch's text, not of this file's alone, cut
                        // to 180 characters. During the first file nothing is joined yet, so a
                        // short partial text begins with a space.
                        progress.emplace("partial", lastCharacters(joinedWithSpaces(textsSoFar) + " " + partial, 180));
                        postEvent(std::move(progress));
                    });
                const EncodableValue *text = channelArguments::find(result, "text");
                const std::string fileText = text && text->getIf<std::string>() ? *text->getIf<std::string>() : "";
                if (!fileText.empty())
                    textsSoFar.push_back(fileText);
                const EncodableValue *raw = channelArguments::find(result, "rawText");
                // A result without a raw text falls back to the plain text, so the raw transcript
                // has no gap for that file.
                const std::string rawText = raw && raw->getIf<std::string>() ? *raw->getIf<std::string>() : fileText;
                if (!rawText.empty())
                    rawTexts.push_back(rawText);
                // The total is the sum of these same durations, so progress meets it after the
                // last file; another measure would drift from it.
                offset += durations[i]; // the container's duration, not the recogniser's
                if (const EncodableValue *count = channelArguments::find(result, "segments")) {
                    // A count that is missing or of another type adds nothing and does not fail
                    // the batch.
                    if (const std::int64_t *value = count->getIf<std::int64_t>())
                        segments += *value;
                }
            }
            EncodableMap map;
            map.emplace("text", joinedWithSpaces(textsSoFar));
            map.emplace("rawText", joinedWithSpaces(rawTexts));
            map.emplace("duration", offset);
            map.emplace("segments", segments);
            map.emplace("model", modelName);
            map.emplace("contextAwareness", true);
            reply = JobReply::success(std::move(map));
        } catch (const std::exception &error) {
            if (token->forMemory)
                dropEngine();
            reply = failed(token, error.what());
        }
    }
    ticks().stop(watch);
    endJob();
    return reply;
}

void AiSecretaryR4Bridge::State::releaseEngineWhenIdle()
{
    const std::weak_ptr<State> weak = weak_from_this();
    m_queue.async([weak] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        {
            const std::lock_guard guard(state->m_cancellationLock);
            if (state->m_activeOperations > 0)
                return;
        }
        // From here on a transcription answers "not_prepared" until prepare has loaded the model
        // again.
        state->dropEngine();
        ZelmoraReleaseMallocMemory();
    });
}

void AiSecretaryR4Bridge::State::startRecording(const MethodResult &result)
{
    // Taken before permission is asked for, since the user may take long to answer and can cancel
    // meanwhile.
    const std::int64_t generation = m_recordingGeneration;
    const std::weak_ptr<State> weak = weak_from_this();
    // The answer goes through the main queue even when it is known at once, so a cancel sent meanwhile wins.
    const auto answer = [weak, generation, result](bool granted) {
        postToMainQueue([weak, generation, result, granted] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->startAfterPermission(granted, generation, result);
        });
    };
    MicrophonePermission &permission = *m_dependencies.permission;
    const MicrophonePermission::Status status = permission.status();
    if (status == MicrophonePermission::Status::NotDetermined)
        permission.requestAccess(answer);
    else
        answer(status == MicrophonePermission::Status::Authorized);
}

void AiSecretaryR4Bridge::State::startAfterPermission(bool granted, std::int64_t generation, const MethodResult &result)
{
    // Tested first, so a cancelled request answers "cancelled" whether or not access was granted.
    if (generation != m_recordingGeneration) {
        result.error("cancelled", texts::recordingCancelled);
    } else if (!granted) {
        result.error("microphone_denied", texts::microphoneDenied);
    } else {
        try {
            startRecorder();
            result.success();
        } catch (const std::exception &error) {
            failed(nullptr, error.what()).send(result);
        }
    }
}

// Reports failure by throwing, which startAfterPermission turns into an error reply. The state
// changes only after the recorder has started, so a failed start leaves an earlier recording's
// path as it was.
void AiSecretaryR4Bridge::State::startRecorder()
{
    // A recorder exists only while recording runs; after finishRecording it is gone and a new
    // start is allowed.
    if (m_recorder)
        throw VospelError(texts::alreadyRecording);
    fs::path folder = m_dependencies.recordingFolder;
    if (folder.empty()) {
        const QString tmp = privateTempDir();
        if (tmp.isEmpty())
            throw VospelError(texts::noPrivateFolder);
        folder = tmp.toStdString();
    }
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    const fs::path file = folder / ("vospel-" + uuid + ".wav");
    std::unique_ptr<AudioRecorder> recorder = m_dependencies.makeRecorder();
    if (!recorder || !recorder->record(file, kMaxRecordingSeconds)) {
        // The recorder goes before the file it may have begun, so it no longer holds the file when
        // that is removed.
        recorder.reset();
        removeFile(file);
        throw VospelError(texts::recorderNotStarted);
    }
    // A kept recording that was never transcribed goes once the new one runs; a failed start keeps it.
    if (m_recordingURL)
        removeFile(*m_recordingURL);
    m_recorder = std::move(recorder);
    m_recordingURL = file;
    const std::weak_ptr<State> weak = weak_from_this();
    // The tick only posts to the main queue, because emitLevel reads m_recorder, which belongs to
    // the main thread.
    m_timer = ticks().start(kLevelInterval, TickSource::FirstTick::AfterInterval, [weak] {
        postToMainQueue([weak] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->emitLevel();
        });
    });
    emitStatus(texts::recording);
}

void AiSecretaryR4Bridge::State::emitLevel()
{
    // A tick posted before the recorder was stopped can still arrive after it.
    if (!m_recorder)
        return;
    const float power = m_recorder->updateMetersAndAveragePower();
    EncodableMap level = event("level");
    // Turns decibels into a linear amplitude: 0 dB gives 1.0, -20 dB gives 0.1 and -60 dB gives
    // 0.001.
    level.emplace("rms", std::pow(10.0, double(power) / 20.0));
    level.emplace("seconds", m_recorder->currentTime());
    postEvent(std::move(level));
}

// May be called when nothing is recording. It leaves m_recordingURL alone, so each caller decides
// what becomes of the file.
void AiSecretaryR4Bridge::State::stopRecorder()
{
    if (m_timer) {
        ticks().stop(*m_timer);
        m_timer.reset();
    }
    if (m_recorder) {
        m_recorder->stop();
        m_recorder.reset();
    }
}

void AiSecretaryR4Bridge::State::discardRecording()
{
    stopRecorder();
    if (m_recordingURL)
        removeFile(*m_recordingURL);
    m_recordingURL.reset();
}

namespace {
// Fills only what the caller left unset, so a caller can replace single parts. State uses the
// permission, ticks and factories without testing them and relies on this having run. An empty
// recording folder is not filled in here; startRecorder handles it.
AiSecretaryR4Bridge::Dependencies withDefaults(AiSecretaryR4Bridge::Dependencies dependencies)
{
    if (!dependencies.makeRecogniser) {
        dependencies.makeRecogniser
            = [](const fs::path &path, const std::string &sha, std::shared_ptr<ZelmoraORTRunControl> control) {
                  return std::make_shared<VospelRecogniser>(path, sha, std::move(control));
              };
    }
    if (!dependencies.permission)
        dependencies.permission = std::make_shared<DesktopMicrophonePermission>();
    if (!dependencies.makeRecorder)
        dependencies.makeRecorder
            = [] { return std::make_unique<QtMicrophoneRecorder>(QMediaDevices::defaultAudioInput()); };
    if (!dependencies.ticks)
        dependencies.ticks = std::make_shared<ThreadTickSource>();
    if (!dependencies.availableMemory)
        dependencies.availableMemory = &ZelmoraAvailableProcessMemory;
    return dependencies;
}
} // namespace

AiSecretaryR4Bridge::AiSecretaryR4Bridge(BinaryMessenger messenger, Dependencies dependencies)
    : m_state(std::make_shared<State>(withDefaults(std::move(dependencies))))
    , m_channel(messenger, kChannelName)
    , m_events(messenger, kEventChannelName)
{
    // The handlers hold the state weakly, so neither the channels nor the notification centre keep
    // it alive after the bridge is gone.
    const std::weak_ptr<State> weak = m_state;
    StreamHandler handler;
    handler.onListen = [weak](const EncodableValue &, EventSink sink) -> std::optional<MethodError> {
        if (const std::shared_ptr<State> state = weak.lock())
            state->listen(std::move(sink));
        return std::nullopt;
    };
    handler.onCancel = [weak](const EncodableValue &) -> std::optional<MethodError> {
        if (const std::shared_ptr<State> state = weak.lock())
            state->stopListening();
        return std::nullopt;
    };
    m_events.setStreamHandler(std::move(handler));
    m_channel.setMethodCallHandler([weak](const MethodCall &call, MethodResult result) {
        if (const std::shared_ptr<State> state = weak.lock())
            state->handle(call, result);
    });
    m_peerModelObserver = NotificationCenter::defaultCenter().addObserver(
        NotificationCenter::kReleaseInactiveOnnxModels, [weak](const void *sender) {
            const std::shared_ptr<State> state = weak.lock();
            // Without the comparison, this bridge's own prepare would queue a release behind
            // itself and drop the engine it had just loaded.
            if (state && sender != state.get())
                state->releaseEngineWhenIdle();
        });
}

AiSecretaryR4Bridge::~AiSecretaryR4Bridge()
{
    // The observer goes first, so a peer's notice no longer queues work on a state that is
    // shutting down. The shutdown then cancels the jobs and deletes a recording that was kept or
    // is still running.
    NotificationCenter::defaultCenter().removeObserver(m_peerModelObserver);
    m_state->shutDown();
}

std::optional<fs::path> AiSecretaryR4Bridge::recordingPath() const
{
    return m_state->recordingPath();
}
