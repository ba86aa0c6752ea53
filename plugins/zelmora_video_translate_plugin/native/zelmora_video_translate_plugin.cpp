/*
 * Turns method calls into media jobs: the arguments are read into typed values and checked first,
 * then the matching mediaOperations function runs on a pool thread. handleMethodCall picks the
 * operation and the message for its failure, and runOperation turns a thrown exception into an
 * error answer. The jobs share one stop flag through a raw pointer, so the destructor sets the
 * flag and waits for them before the flag is freed.
 */
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"

#include "engine/plugin_registrar.h"
#include "engine/thread_hand_off.h"
#include "plugins/zelmora_video_translate_plugin/native/media_handles.h"
#include "plugins/zelmora_video_translate_plugin/native/media_operations.h"
#include "plugins/zelmora_video_translate_plugin/native/video_translate_texts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace texts = videoTranslateTexts;

namespace {
// The arguments when they are a map with text keys; anything else reads as an empty map.
EncodableMap argumentMap(const EncodableValue &arguments)
{
    const auto *map = arguments.getIf<EncodableMap>();
    // One key that is not text empties the whole map, not just that entry, so required arguments
    // then count as missing.
    if (!map || !std::all_of(map->begin(), map->end(), [](const auto &entry) {
            return entry.first.template holds<std::string>();
        }))
        return {};
    return *map;
}

// A missing key and a value of another type both read as nothing. An empty string counts as
// present.
std::optional<std::string> text(const EncodableMap &arguments, const char *key)
{
    const auto found = arguments.find(EncodableValue(key));
    if (found == arguments.end())
        return std::nullopt;
    if (const auto *value = found->second.getIf<std::string>())
        return *value;
    return std::nullopt;
}

// An integer, or a floating number without a fractional part (1500.0).
std::optional<std::int64_t> wholeNumber(const EncodableMap &arguments, const char *key)
{
    const auto found = arguments.find(EncodableValue(key));
    if (found == arguments.end())
        return std::nullopt;
    if (const auto *integer = found->second.getIf<std::int64_t>())
        return *integer;
    if (const auto *number = found->second.getIf<double>()) {
        // The bound lies just below 2^63 (about 9.223e18), so the cast cannot overflow. 1500.0
        // gives 1500, while 1500.5, NaN and infinity give nothing.
        if (std::isfinite(*number) && std::trunc(*number) == *number && std::fabs(*number) < 9.2e18)
            return static_cast<std::int64_t>(*number);
    }
    return std::nullopt;
}
} // namespace

void ZelmoraVideoTranslatePlugin::registerWithRegistrar(PluginRegistrar &registrar)
{
    registrar.addPlugin(std::make_unique<ZelmoraVideoTranslatePlugin>(registrar.messenger()));
}

ZelmoraVideoTranslatePlugin::ZelmoraVideoTranslatePlugin(BinaryMessenger messenger)
    : m_channel(std::move(messenger), kChannelName)
{
    // Two media jobs at once: each encoder is threaded itself.
    m_workers.setMaxThreadCount(2);
    // The log level belongs to the whole process, so it also applies to other users of libavutil.
    av_log_set_level(AV_LOG_ERROR);
    // The channel is a member, so its handler goes with the plug-in.
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodResult result) { handleMethodCall(call, std::move(result)); });
}

ZelmoraVideoTranslatePlugin::~ZelmoraVideoTranslatePlugin()
{
    // The order matters: with the handler gone no new job can be queued, and only then are the
    // running ones told to stop.
    m_channel.setMethodCallHandler({});
    m_stopping->store(true);
    // m_stopping is declared after m_workers and so destroyed before it. Without this wait a job
    // could still read the flag through its raw pointer after it was freed.
    m_workers.waitForDone();
}

void ZelmoraVideoTranslatePlugin::handleMethodCall(const MethodCall &call, MethodResult result)
{
    const std::string &method = call.method;
    // Unknown names are turned away before their arguments are looked at, which lets the last
    // branch below take remux for granted.
    if (method != "compressAudio" && method != "extractAudio" && method != "remux" && method != "trimVideo"
        && method != "probeDurationMs") {
        result.notImplemented();
        return;
    }
    const EncodableMap arguments = argumentMap(call.arguments);
    const std::optional<std::string> videoPath = text(arguments, "videoPath");
    const std::optional<std::string> audioPath = method == "remux" ? text(arguments, "audioPath") : std::nullopt;
    const std::optional<std::string> outPath = method != "probeDurationMs" ? text(arguments, "outPath") : std::nullopt;
    const std::optional<std::int64_t> maxDurationMs
        = method == "trimVideo" ? wholeNumber(arguments, "maxDurationMs") : std::nullopt;
    // Each method needs its own set: probeDurationMs just videoPath, remux also audioPath and
    // outPath, trimVideo outPath and a whole maxDurationMs. The size of the limit is not checked
    // here, so 0 or a negative one goes on to the operation.
    const bool complete = videoPath && (method == "probeDurationMs" || outPath) && (method != "remux" || audioPath)
        && (method != "trimVideo" || maxDurationMs);
    if (!complete) {
        result.error(texts::kErrorCode, std::string(texts::invalidArguments));
        return;
    }
    // The jobs capture this pointer, but copies of the paths, because they outlive this call and
    // its local values.
    const std::atomic<bool> *stop = m_stopping.get();
    if (method == "probeDurationMs") {
        runOperation(std::move(result), texts::durationUnknown,
            [stop, path = *videoPath] { return EncodableValue(mediaOperations::probeDurationMs(path, stop)); });
    } else if (method == "extractAudio") {
        runOperation(std::move(result), texts::exportFailed, [stop, in = *videoPath, out = *outPath] {
            mediaOperations::extractAudio(in, out, stop);
            return EncodableValue(out);
        });
    } else if (method == "trimVideo") {
        runOperation(
            std::move(result), texts::trimFailed, [stop, in = *videoPath, out = *outPath, limit = *maxDurationMs] {
                mediaOperations::trimVideo(in, out, limit, stop);
                return EncodableValue(out);
            });
    } else if (method == "compressAudio") {
        runOperation(std::move(result), texts::compressionNotStarted, [stop, in = *videoPath, out = *outPath] {
            mediaOperations::compressAudio(in, out, stop);
            return EncodableValue(out);
        });
    } else {
        // The timeline is optional: without the key, remux gets an empty one. It is parsed here,
        // before the job is queued.
        const auto found = arguments.find(EncodableValue("timeline"));
        std::vector<TimelineSegment> timeline
            = found == arguments.end() ? std::vector<TimelineSegment>() : parseTimeline(found->second);
        runOperation(std::move(result), texts::composeFailed,
            [stop, in = *videoPath, audio = *audioPath, out = *outPath, timeline = std::move(timeline)] {
                mediaOperations::remux(in, audio, out, timeline, stop);
                return EncodableValue(out);
            });
    }
}

void ZelmoraVideoTranslatePlugin::runOperation(
    MethodResult result, const char *fallback, std::function<EncodableValue()> operation)
{
    // The fallback is captured as a bare pointer, which holds because the callers pass constants
    // with static storage.
    threadHandOff::start(m_workers, [result = std::move(result), fallback, operation = std::move(operation)] {
        try {
            result.success(operation());
        } catch (const media::Error &failure) {
            // The text of a media::Error reaches the caller as it is; other standard exceptions
            // are replaced by the operation's fallback.
            result.error(texts::kErrorCode, std::string(failure.what()));
        } catch (const std::exception &) {
            result.error(texts::kErrorCode, std::string(fallback));
        }
    });
}
