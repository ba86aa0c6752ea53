/*
 * Answers the speech synthesiser's method channel: arguments are checked when a call arrives, and
 * the slow work is handed on. Hashing and copying an archive go through threadHandOff, while
 * prepare, synthesis and dispose run one after another on a serial queue, the one place where the
 * engine is touched. A caller prepares first and can then synthesise repeatedly; cancel bypasses
 * the queue through the shared run control. Queued jobs hold the state weakly and end without an
 * answer if it is gone. A release notice from another model owner drops the engine when no job is
 * using it.
 */
#include "host/zelmora_tts_bridge.h"

#include "engine/application_paths.h"
#include "engine/thread_hand_off.h"
#include "host/archive/vspl_archive_reader.h"
#include "host/archive/zelmora_tts_error.h"
#include "host/channel_arguments.h"
#include "host/inference/zelmora_memory.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/serial_dispatch_queue.h"
#include "host/tts/zelmora_tts_engine.h"
#include "host/tts/zelmora_tts_texts.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// Held by the bridge and, while a job runs, by that job too, which locks its weak pointer first
// and so keeps the state alive to its end.
struct ZelmoraTtsBridge::State {
    explicit State(EngineFactory factory)
        : makeEngine(std::move(factory))
        , queue(kQueueLabel)
    {
    }

    const EngineFactory makeEngine;
    // Reset and cancelled from the calling side while a synthesis on the queue is using it.
    ZelmoraORTRunControl control;
    // Guards activeOperations only; the engine needs no lock because it stays on the queue.
    std::mutex busyLock;
    int activeOperations = 0;
    // Read and written only on the queue.
    std::shared_ptr<const ZelmoraTtsEngine> engine;
    // The digest as the caller sent it, set only after the engine was built and cleared together
    // with it. prepare compares it to decide on reuse.
    std::optional<std::string> loadedSha256;
    // Last, so it is destroyed first: no job runs against a half-destroyed state.
    SerialDispatchQueue queue;
};

namespace {
// Counts a prepare or synthesis job as running, so a release notice does not drop the engine under it.
template<typename S>
class BusyScope {
public:
    explicit BusyScope(S &state)
        : m_state(state)
    {
        const std::lock_guard guard(m_state.busyLock);
        ++m_state.activeOperations;
    }
    ~BusyScope()
    {
        const std::lock_guard guard(m_state.busyLock);
        // Clamped so that the count cannot fall below zero.
        m_state.activeOperations = std::max(m_state.activeOperations - 1, 0);
    }
    // A copy would count down twice for one count up.
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    S &m_state;
};

// Characters, not bytes: a digest of 64 characters that are not all ASCII is still 64 characters long.
std::size_t characterCount(const std::string &text)
{
    // Skips UTF-8 continuation bytes, which have the form 10xxxxxx: a two-byte letter such as C3
    // A9 counts once, for its C3.
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::optional<std::string> expectedSha256Of(const EncodableMap &arguments)
{
    const std::string *sha = channelArguments::string(arguments, "expectedSha256");
    // Only the length is tested, not that the characters are hexadecimal. A wrong length is
    // treated like a missing digest.
    if (!sha || characterCount(*sha) != 64)
        return std::nullopt;
    return *sha;
}

std::optional<std::string> modelPathOf(const EncodableMap &arguments)
{
    const std::string *path = channelArguments::string(arguments, "modelPath");
    // An empty path counts as missing, so callers have one case to refuse.
    if (!path || path->empty())
        return std::nullopt;
    return *path;
}

// A number argument as an integer: integers as they are, finite reals cut towards zero.
std::optional<std::int64_t> integerOf(const EncodableValue *value)
{
    if (!value)
        return std::nullopt;
    if (const std::int64_t *integer = value->getIf<std::int64_t>())
        return *integer;
    if (const double *real = value->getIf<double>()) {
        // The bounds come before the cast because converting a real outside the 64-bit range is
        // undefined. 2.9 gives 2 and -2.9 gives -2; NaN, infinities and 2^63 give no value.
        if (std::isfinite(*real) && *real > -0x1.0p63 && *real < 0x1.0p63)
            return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

std::optional<double> realOf(const EncodableValue *value)
{
    if (!value)
        return std::nullopt;
    // Whole numbers are accepted too, so a speed sent as the integer 1 is read as 1.0.
    if (const std::int64_t *integer = value->getIf<std::int64_t>())
        return static_cast<double>(*integer);
    if (const double *real = value->getIf<double>())
        return *real;
    return std::nullopt;
}

std::optional<std::vector<std::int64_t>> integerListOf(const EncodableValue *value)
{
    const EncodableList *list = value ? value->getIf<EncodableList>() : nullptr;
    if (!list)
        return std::nullopt;
    std::vector<std::int64_t> integers;
    integers.reserve(list->size());
    for (const EncodableValue &element : *list) {
        const std::optional<std::int64_t> integer = integerOf(&element);
        // One bad element refuses the whole list: leaving it out would shift the later tokens
        // against their stress marks. An empty list is a valid result here and is refused by the
        // caller.
        if (!integer)
            return std::nullopt;
        integers.push_back(*integer);
    }
    return integers;
}

std::string lowerCased(std::string text)
{
    // ASCII letters only, whatever the locale: 'A' is 65 and becomes 97, 'a'. Other bytes stay as
    // they are.
    std::transform(
        text.begin(), text.end(), text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return text;
}

std::uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when a value is not available; the result is then 0. Both factors are
    // widened first so that the product is formed in 64 bits.
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

EncodableMap engineInformation(const ZelmoraTtsEngine &engine)
{
    const ZelmoraTtsConfig &config = engine.config();
    EncodableList speakers;
    for (const std::string &speaker : config.speakers)
        speakers.emplace_back(speaker);
    // Shifting by 20 turns bytes into units of 1048576: 8589934592 bytes give 8192.
    const std::int64_t totalMb = std::int64_t(physicalMemory() >> 20);
    const std::uint64_t available = ZelmoraAvailableProcessMemory();
    // Both 0 and the largest value are read as "not known"; the total is then reported as the
    // available memory.
    const bool known = available != 0 && available != std::numeric_limits<std::uint64_t>::max();
    // Filled one entry at a time: g++ 12 warns wrongly about maps built from initializer lists of these values.
    EncodableMap information;
    information.emplace("version", config.version);
    information.emplace("sampleRate", config.sampleRate);
    information.emplace("speakers", std::move(speakers));
    information.emplace("defaultVoiceIndex", config.defaultVoiceIndex);
    information.emplace("defaultVoiceName", config.defaultVoiceName);
    information.emplace("defaultNfe", config.effectiveMobileNfe());
    information.emplace("punctuationProsody", config.punctuationProsody.value_or(false));
    // hardware_concurrency may return 0 when it cannot tell, so at least one core is reported.
    information.emplace("cpuCores", std::max<std::int64_t>(std::thread::hardware_concurrency(), 1));
    information.emplace("totalMemoryMb", totalMb);
    information.emplace("availableMemoryMb", known ? std::int64_t(available >> 20) : totalMb);
    return information;
}

// The parent folder is created as needed; the bytes go to a temporary file beside the target, renamed over it once
// complete, so a failure never leaves part of a clip at the path.
void writeAtomically(const fs::path &file, const std::vector<std::uint8_t> &bytes)
{
    std::error_code error;
    // A folder that already exists is not an error.
    fs::create_directories(file.parent_path(), error);
    if (error)
        throw std::runtime_error(error.message());
    // Unless commit succeeds, QSaveFile drops its temporary file and the old target stays. A short
    // write is treated as a failure like any other.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)
        || out.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())
        || !out.commit())
        throw std::runtime_error(out.errorString().toStdString());
}

// 32 lower-case hexadecimal digits and the fixed suffix: the only names the model service stages a copy under.
bool isStagedArchiveName(const std::string &name)
{
    static constexpr std::string_view kSuffix = ".vspl.bundled.tmp";
    // The length test also makes the 32-character scan below valid: 32 digits and a 17-character
    // suffix make 49.
    if (name.size() != 32 + kSuffix.size() || !name.ends_with(kSuffix))
        return false;
    return std::all_of(
        name.begin(), name.begin() + 32, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Copies the bundled archive into the models folder, to a staging name only; false on any failure.
bool copyBundledArchive(const std::optional<std::string> &destination)
{
    const QString asset = ApplicationPaths::assetFile(QString::fromUtf8(ZelmoraTtsBridge::kBundledArchiveAsset));
    if (asset.isEmpty() || !destination)
        return false;
    const QString support = ApplicationPaths::supportDirectory();
    if (support.isEmpty())
        return false;
    std::error_code error;
    // The weak form also resolves a path whose last parts do not exist yet. Both this folder and
    // the target are resolved the same way, so they can be compared for equality.
    const fs::path models
        = fs::weakly_canonical(fs::path(support.toStdString()) / ZelmoraTtsBridge::kModelsFolderName, error);
    if (error)
        return false;
    // Links resolved first: a staging name that leads elsewhere is refused.
    const fs::path target = fs::weakly_canonical(fs::absolute(fs::path(*destination), error), error);
    // The target must lie directly in the models folder; one in a subfolder is refused as well.
    if (error || target.parent_path() != models || !isStagedArchiveName(target.filename().string()))
        return false;
    // Never over an existing file (the copy opens the target exclusively).
    return fs::copy_file(fs::path(asset.toStdString()), target, fs::copy_options::none, error) && !error;
}
} // namespace

ZelmoraTtsBridge::ZelmoraTtsBridge(BinaryMessenger messenger, EngineFactory makeEngine)
    : m_state(
        std::make_shared<State>(makeEngine ? std::move(makeEngine) : EngineFactory(&ZelmoraTtsBridge::loadEngine)))
    , m_channel(std::move(messenger), kChannelName)
{
    // The handler holds the bare bridge pointer, unlike the observer and the queued jobs, which
    // hold the state weakly.
    m_channel.setMethodCallHandler([this](const MethodCall &call, MethodResult result) { handle(call, result); });
    const std::weak_ptr<State> weak = m_state;
    m_peerModelObserver = NotificationCenter::defaultCenter().addObserver(
        NotificationCenter::kReleaseInactiveOnnxModels, [weak](const void *sender) {
            // prepare posts the notice with its own state as the sender, which is how that load is
            // recognised here.
            const std::shared_ptr<State> state = weak.lock();
            if (!state || sender == state.get())
                return; // our own load announcing itself
            // Behind the jobs already queued: the engine goes only once they are done, and only when none runs.
            state->queue.async([weak] {
                // Locked again because the state may have gone while the job was waiting.
                // Capturing the shared pointer instead would let a queued job keep alive the state
                // that owns its queue.
                const std::shared_ptr<State> state = weak.lock();
                if (!state)
                    return;
                {
                    const std::lock_guard guard(state->busyLock);
                    if (state->activeOperations > 0)
                        return;
                }
                // Engine and digest are cleared as a pair, so that a later prepare cannot take the
                // old digest for a loaded model.
                state->engine.reset();
                state->loadedSha256.reset();
                ZelmoraReleaseMallocMemory();
            });
        });
}

ZelmoraTtsBridge::~ZelmoraTtsBridge()
{
    // Unsubscribed first, then a synthesis still running is told to stop, as its job may hold the
    // state beyond this point.
    NotificationCenter::defaultCenter().removeObserver(m_peerModelObserver);
    m_state->control.cancel();
}

std::shared_ptr<const ZelmoraTtsEngine> ZelmoraTtsBridge::loadEngine(
    const fs::path &modelURL, const std::string &expectedSha256)
{
    // The default factory. A failed build throws, and prepare turns the exception into an error
    // answer.
    return std::make_shared<const ZelmoraTtsEngine>(modelURL, expectedSha256);
}

void ZelmoraTtsBridge::handle(const MethodCall &call, MethodResult result)
{
    // Static, so the reference below stays valid when a call brings no map. Such a call is then
    // handled as one with every argument missing.
    static const EncodableMap kNoArguments;
    const EncodableMap *map = call.arguments.getIf<EncodableMap>();
    const EncodableMap &arguments = map ? *map : kNoArguments;
    const std::weak_ptr<State> weak = m_state;

    if (call.method == "verifyModelArchiveSha256") {
        const std::optional<std::string> path = modelPathOf(arguments);
        const std::optional<std::string> sha = expectedSha256Of(arguments);
        if (!path || !sha) {
            result.success(false); // refused without touching the file
            return;
        }
        // Path and digest are copied into the job, since the call's arguments need not outlive
        // this function. The digest is lower-cased for the plain string comparison below.
        threadHandOff::start([path = *path, sha = lowerCased(*sha), result] {
            bool matches = false;
            try {
                matches = VsplArchiveReader::sha256File(path) == sha;
            } catch (const std::exception &) {
                // an unreadable file is a mismatch
            }
            result.success(matches);
        });
    } else if (call.method == "copyBundledTtsArchive") {
        const std::string *destination = channelArguments::string(arguments, "destination");
        // A missing destination travels on as an empty optional and is refused by
        // copyBundledArchive, so it gets the same error as a failed copy.
        threadHandOff::start(
            [destination = destination ? std::optional<std::string>(*destination) : std::nullopt, result] {
                if (copyBundledArchive(destination))
                    result.success();
                else
                    result.error("bundle_unavailable", ZelmoraTtsTexts::bundleUnavailable);
            });
    } else if (call.method == "prepare") {
        const std::optional<std::string> path = modelPathOf(arguments);
        const std::optional<std::string> sha = expectedSha256Of(arguments);
        if (!path || !sha) {
            result.error("model_missing", ZelmoraTtsTexts::modelMissing);
            return;
        }
        m_state->queue.async([weak, path = *path, sha = *sha, result] {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            const BusyScope busy(*state);
            // Normalised so that models/x/../a.vspl and models/a.vspl count as the same model.
            // This works on the text alone; links are not followed.
            const fs::path url = fs::absolute(fs::path(path)).lexically_normal();
            // Both must match: a changed digest under the same path means other contents, so the
            // model is loaded again.
            const bool reuse = state->engine && state->engine->modelURL() == url && state->loadedSha256 == sha;
            if (!reuse) {
                // Sent before the load, so that other listeners can let go of their models first.
                // The sender lets this bridge's own observer skip the notice.
                NotificationCenter::defaultCenter().post(NotificationCenter::kReleaseInactiveOnnxModels, state.get());
                // The old engine goes before the new one is built: only one model set in memory.
                state->engine.reset();
                state->loadedSha256.reset();
                try {
                    state->engine = state->makeEngine(url, sha);
                    // Recorded only once the factory has returned; after a throw the digest stays
                    // empty and the next prepare loads again.
                    state->loadedSha256 = sha;
                } catch (const std::exception &error) {
                    state->engine.reset();
                    result.error("tts_prepare_failed", std::string(error.what()));
                    return;
                }
            }
            // A factory may also return null without throwing, which is answered as a failure too.
            if (!state->engine) {
                state->loadedSha256.reset();
                result.error("tts_prepare_failed", ZelmoraTtsTexts::notLoaded);
                return;
            }
            result.success(engineInformation(*state->engine));
        });
    } else if (call.method == "synthesizeToFile") {
        const std::optional<std::vector<std::int64_t>> tokens
            = integerListOf(channelArguments::find(arguments, "tokens"));
        const std::optional<std::vector<std::int64_t>> stress
            = integerListOf(channelArguments::find(arguments, "stress"));
        const std::string *outputPath = channelArguments::string(arguments, "outputPath");
        // Each token needs its stress mark, so the lists must be equally long; 12 tokens with 11
        // marks are refused before anything is queued.
        if (!tokens || !stress || !outputPath || tokens->empty() || tokens->size() != stress->size()
            || outputPath->empty()) {
            result.error("invalid_args", ZelmoraTtsTexts::invalidArgs);
            return;
        }
        const std::int64_t voiceIndex = integerOf(channelArguments::find(arguments, "voiceIndex")).value_or(0);
        const float speed = static_cast<float>(realOf(channelArguments::find(arguments, "speed")).value_or(1.0));
        // Left empty when absent, so that the engine sees that no override was given.
        const std::optional<std::int64_t> nfe = integerOf(channelArguments::find(arguments, "nfe"));
        // 42 when absent and at least 1 otherwise: 0 and -5 both become 1. The later cast to an
        // unsigned seed therefore cannot wrap.
        const std::int64_t seed
            = std::max<std::int64_t>(integerOf(channelArguments::find(arguments, "seed")).value_or(42), 1);
        // Cleared when a call arrives, even while an earlier synthesis still runs.
        m_state->control.reset();
        m_state->queue.async(
            [weak, tokens = *tokens, stress = *stress, voiceIndex, speed, nfe, seed, outputPath = *outputPath, result] {
                const std::shared_ptr<State> state = weak.lock();
                if (!state)
                    return;
                const BusyScope busy(*state);
                // Tested on the queue, not on arrival: a dispose or release notice queued earlier
                // may have dropped the engine by now, and a prepare queued earlier may have built
                // it.
                if (!state->engine) {
                    result.error("not_prepared", ZelmoraTtsTexts::notPrepared);
                    return;
                }
                try {
                    const ZelmoraTtsEngine::Synthesis synthesis = state->engine->synthesizeWav(
                        tokens, stress, voiceIndex, speed, nfe, std::uint64_t(seed), state->control);
                    // A relative path is resolved against the working directory, and the answer
                    // carries the absolute one.
                    const fs::path url = fs::absolute(fs::path(outputPath));
                    // Reached only with a complete clip, so a cancelled or failed synthesis leaves
                    // an earlier file at this path as it was.
                    writeAtomically(url, synthesis.wav);
                    EncodableMap answer;
                    answer.emplace("path", url.string());
                    answer.emplace("durationSec", synthesis.durationSec);
                    answer.emplace("sampleRate", synthesis.sampleRate);
                    result.success(answer);
                } catch (const ZelmoraTtsError &error) {
                    // This type alone tells a cancel from a failure, so it has its own handler
                    // ahead of the general one.
                    if (error.isCancelled())
                        result.error("cancelled", ZelmoraTtsTexts::cancelled);
                    else
                        result.error("tts_synth_failed", error.message());
                } catch (const std::exception &error) {
                    // Failed model runs and failed file writes end here, with their own text as
                    // the message.
                    result.error("tts_synth_failed", std::string(error.what()));
                }
            });
    } else if (call.method == "cancel") {
        // Not queued: it would otherwise wait behind the very synthesis it is to stop. The answer
        // does not wait for that synthesis, which reports its own end.
        m_state->control.cancel();
        result.success();
    } else if (call.method == "dispose") {
        // Cancelled before queuing, so that a running synthesis can give up the queue early
        // instead of holding up the release.
        m_state->control.cancel();
        m_state->queue.async([weak, result] {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            state->engine.reset();
            state->loadedSha256.reset();
            // Answered only after the engine has been let go, so the caller can take success as
            // the end of the release.
            result.success();
        });
    } else {
        result.notImplemented();
    }
}
