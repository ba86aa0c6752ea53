/*
 * Answers merge requests by checking the arguments on the main thread, running the joiner on a
 * serial queue and posting the outcome back to the main thread. The handler and the queued job
 * share one State object: the bridge owns it, while jobs hold weak pointers, so a job that starts
 * after the bridge is gone does nothing. The cancel flag is locked because the worker polls it
 * while the main thread sets it.
 */
#include "host/ai_voice_audio_export_bridge.h"

#include "engine/audio/pcm16_wav_header.h"
#include "host/main_queue.h"
#include "host/serial_dispatch_queue.h"
#include "host/voice_audio/ai_voice_audio_batch.h"
#include "host/voice_audio/ai_voice_audio_texts.h"

#include <mutex>
#include <optional>

namespace fs = std::filesystem;

struct AiVoiceAudioExportBridge::State {
    explicit State(Join joiner)
        : join(std::move(joiner))
        , queue(kQueueLabel)
    {
    }

    bool isCancelled()
    {
        const std::lock_guard guard(lock);
        return cancelled;
    }
    void setCancelled(bool value)
    {
        const std::lock_guard guard(lock);
        cancelled = value;
    }

    const Join join;
    std::mutex lock;
    bool cancelled = false; // guarded by lock
    bool busy = false; // main thread only
    // Last, so it is destroyed first: no job runs against a half-destroyed state.
    SerialDispatchQueue queue;
};

namespace {
// All or nothing: arguments that are not a map, a missing or empty list, or a single element that
// is not a string give nullopt. A returned vector therefore holds at least one path, in the
// caller's order.
std::optional<std::vector<fs::path>> pathsOf(const EncodableValue &arguments)
{
    const EncodableMap *map = arguments.getIf<EncodableMap>();
    if (!map)
        return std::nullopt;
    const auto found = map->find(EncodableValue("paths"));
    const EncodableList *list = found == map->end() ? nullptr : found->second.getIf<EncodableList>();
    if (!list || list->empty())
        return std::nullopt;
    std::vector<fs::path> paths;
    paths.reserve(list->size());
    for (const EncodableValue &element : *list) {
        const std::string *path = element.getIf<std::string>();
        if (!path)
            return std::nullopt;
        paths.emplace_back(*path);
    }
    return paths;
}

fs::path joinWithoutSeparator(const std::vector<fs::path> &files, const std::function<bool()> &cancelled)
{
    return AiVoiceAudioBatch::join(files, 0.0, cancelled);
}
} // namespace

// An empty join is replaced here, so the job can call state->join without testing it.
AiVoiceAudioExportBridge::AiVoiceAudioExportBridge(BinaryMessenger messenger, Join join)
    : m_state(std::make_shared<State>(join ? std::move(join) : Join(&joinWithoutSeparator)))
    , m_channel(std::move(messenger), kChannelName)
{
    m_channel.setMethodCallHandler([this](const MethodCall &call, MethodResult result) { handle(call, result); });
}

AiVoiceAudioExportBridge::~AiVoiceAudioExportBridge()
{
    // A running job holds the state alive through its own shared pointer, so its cancel test would
    // not notice the bridge going away. Setting the flag is what makes that test answer true.
    m_state->setCancelled(true);
}

void AiVoiceAudioExportBridge::handle(const MethodCall &call, MethodResult result)
{
    // Succeeds whether or not a merge is running, and does not wait for one to stop. The merge
    // call still gets its own answer later.
    if (call.method == "cancelExport") {
        m_state->setCancelled(true);
        result.success();
        return;
    }
    if (call.method != "mergeAudio") {
        result.notImplemented();
        return;
    }
    const std::optional<std::vector<fs::path>> paths = pathsOf(call.arguments);
    if (m_state->busy || !paths) {
        result.error("audio_export", AiVoiceAudioTexts::chooseOrWait);
        return;
    }
    m_state->busy = true;
    m_state->setCancelled(false); // a cancel sent while no merge ran is forgotten
    const std::weak_ptr<State> weak = m_state;
    m_state->queue.async([weak, paths = *paths, result] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        std::optional<EncodableMap> answer;
        std::string failure;
        try {
            const fs::path merged = state->join(paths, [weak] {
                const std::shared_ptr<State> state = weak.lock();
                return !state || state->isCancelled();
            });
            std::error_code error;
            // The error-code overload leaves a meaningless size on failure, so the error is turned
            // into an exception and takes the same path as a failed join.
            const std::uintmax_t size = fs::file_size(merged, error);
            if (error)
                throw std::runtime_error(error.message());
            answer.emplace();
            answer->emplace("path", merged.string());
            // Audio bytes divided by 32000 bytes per second: 64000 bytes after the header give
            // 2.0. The subtraction is signed, so a file shorter than the header cannot wrap round
            // to a huge duration.
            answer->emplace("duration", double(std::int64_t(size) - std::int64_t(Pcm16WavHeader::kSize)) / 32000.0);
        } catch (const std::exception &error) {
            failure = error.what();
        }
        // busy is cleared on the main thread just before the answer, so a merge sent after it is accepted.
        postToMainQueue([weak, answer = std::move(answer), failure = std::move(failure), result] {
            // Only the busy flag needs the state; the answer is sent even when the bridge has gone
            // by now.
            if (const std::shared_ptr<State> state = weak.lock())
                state->busy = false;
            if (answer)
                result.success(*answer);
            else
                result.error("audio_export", failure);
        });
    });
}
