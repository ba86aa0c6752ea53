/*
 * Turns media operations into calls over a method channel. Each operation that needs the plug-in
 * packs its arguments into a map, hands it to invokeNative and checks the kind of the reply, so a
 * caller sees either a plain value or an exception. HybridMediaTools relies on those exceptions to
 * decide when ffmpeg takes over. m_messenger is the only state, so the operations need no order
 * among themselves here.
 */
#include "plugins/zelmora_video_translate_plugin/src/native_media_tools.h"

#include "engine/method_channel.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Parameters are taken by value so the coroutine frame owns them across the suspension; references
// to the callers' temporaries would dangle by the time the reply arrives.
QCoro::Task<EncodableValue> invokeNative(BinaryMessenger messenger, std::string method, EncodableMap arguments)
{
    const MethodChannel channel(messenger, NativeMediaTools::kChannelName);
    QCoro::Task<MethodResponse> asking = channel.invokeMethod(method, EncodableValue(std::move(arguments)));
    const MethodResponse response = co_await std::move(asking);
    EncodableValue value = response.valueOrThrow(method, NativeMediaTools::kChannelName);
    co_return value;
}

// A text answer; empty for null and every other kind.
QString textAnswer(const EncodableValue &answer)
{
    const std::string *text = answer.getIf<std::string>();
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

NativeMediaTools::NativeMediaTools(BinaryMessenger appEnd)
    : m_messenger(std::move(appEnd))
{
}

QCoro::Task<> NativeMediaTools::ensureReady(std::optional<VideoDubToolsManifest>, ToolsProgressCallback onProgress)
{
    // An empty std::function throws when called, so the check lets a caller pass none.
    if (onProgress)
        onProgress({1.0, VideoDubTexts::toolsReady});
    co_return;
}

QCoro::Task<double> NativeMediaTools::probeDurationSeconds(QString videoPath)
{
    QCoro::Task<EncodableValue> asking
        = invokeNative(m_messenger, "probeDurationMs", EncodableMap {{"videoPath", videoPath.toStdString()}});
    const EncodableValue answer = co_await std::move(asking);
    // A null reply gives 0.0 rather than an error, while any other non-integer throws; 12345 gives
    // 12.345 seconds.
    if (answer.isNull())
        co_return 0.0;
    const std::int64_t *ms = answer.getIf<std::int64_t>();
    if (!ms)
        throw std::runtime_error("probeDurationMs answered no integer");
    co_return double(*ms) / 1000.0;
}

QCoro::Task<QString> NativeMediaTools::extractAudio(QString videoPath, QString outPath)
{
    QCoro::Task<EncodableValue> asking = invokeNative(m_messenger, "extractAudio",
        EncodableMap {{"videoPath", videoPath.toStdString()}, {"outPath", outPath.toStdString()}});
    const QString written = textAnswer(co_await std::move(asking));
    // Null, a non-text reply and an empty string all arrive here as empty text, so each counts as
    // a failure.
    if (written.isEmpty())
        throw std::runtime_error(VideoDubTexts::audioExtractFailed.toStdString());
    co_return written;
}

QCoro::Task<QString> NativeMediaTools::remux(
    QString videoPath, QString audioPath, QString outPath, QList<DubSegment> timeline)
{
    EncodableList segments;
    for (const DubSegment &segment : timeline) {
        // Skipped segments leave no placeholder, so the list may be shorter than the timeline, or
        // empty, and the call is still made.
        if (!segment.hasExpandedTiming())
            continue;
        segments.emplace_back(EncodableMap {{"sourceStartMs", segment.startMs}, {"sourceEndMs", segment.endMs},
            {"outputStartMs", segment.dubbedStartMs}, {"outputEndMs", segment.effectiveDubbedEndMs()}});
    }
    EncodableMap arguments {{"videoPath", videoPath.toStdString()}, {"audioPath", audioPath.toStdString()},
        {"outPath", outPath.toStdString()}, {"uniformTimingFallback", false}, {"timeline", std::move(segments)}};
    QCoro::Task<EncodableValue> asking = invokeNative(m_messenger, "remux", std::move(arguments));
    const QString written = textAnswer(co_await std::move(asking));
    if (written.isEmpty())
        throw std::runtime_error(VideoDubTexts::remuxFailed.toStdString());
    co_return written;
}
