/*
 * Drives the host's synthesiser over a method channel. Each call opens a channel on the shared
 * messenger, packs its arguments into a map and suspends until the host answers; the answer is
 * then checked for an error, for its shape and for the values needed. Calls keep no result in the
 * object, so the caller must carry over what prepare() returned. The object must outlive a running
 * synthesis, which reads the clock again after resuming.
 */
#include "app/services/read_aloud/zelmora_tts_runtime.h"

#include "app/platform/system/system_clock.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "app/storage/content_cache_setup.h"
#include "app/utils/async/clock.h"
#include "engine/method_channel.h"

namespace {

const QString kNotPrepared = QStringLiteral("Zelmora TTS дайындалмады.");
const QString kPrepareFailed = QStringLiteral("Zelmora TTS дайындау сәтсіз.");
const QString kSynthesisFailed = QStringLiteral("Дыбыс генерациясы сәтсіз.");

EncodableList encodableInts(const QList<int> &values)
{
    EncodableList list;
    list.reserve(values.size());
    for (const int value : values)
        list.emplace_back(value);
    return list;
}

[[noreturn]] void throwPlatformError(const MethodError &error, const QString &fallback)
{
    // An absent or empty host message falls back to the caller's text; the error code is passed on
    // in both cases.
    const QString message
        = error.message && !error.message->empty() ? QString::fromStdString(*error.message) : fallback;
    throw ZelmoraTtsRuntimeException(message, QString::fromStdString(error.code));
}

// A string, or a number's or a flag's text form.
QString textForm(const EncodableValue &value)
{
    if (const std::string *text = value.getIf<std::string>())
        return QString::fromStdString(*text);
    if (const std::int64_t *whole = value.getIf<std::int64_t>())
        return QString::number(*whole);
    if (const double *real = value.getIf<double>())
        return QString::number(*real);
    return QString();
}

} // namespace

// Takes over the messenger but only refers to the clock, which must outlive this object.
ZelmoraTtsRuntime::ZelmoraTtsRuntime(BinaryMessenger appEnd, Clock &clock)
    : m_messenger(std::move(appEnd))
    , m_clock(clock)
{
}

// The strings come by value because a coroutine outlives the call expression: references to a
// caller's temporaries could dangle after the suspension.
QCoro::Task<ZelmoraTtsEngineInfo> ZelmoraTtsRuntime::prepare(QString modelPath, QString expectedSha256)
{
    const MethodChannel channel(m_messenger, kChannelName);
    EncodableMap arguments;
    arguments.emplace("modelPath", modelPath.toStdString());
    arguments.emplace("expectedSha256", expectedSha256.toStdString());
    const MethodResponse response = co_await channel.invokeMethod("prepare", std::move(arguments));
    // Must come before valueOrThrow, so that an error answer leaves as the exception type callers
    // expect, with a Kazakh fallback text.
    if (response.isError())
        throwPlatformError(response.error(), kPrepareFailed);
    const EncodableValue answer = response.valueOrThrow("prepare", kChannelName);
    const EncodableMap *map = answer.getIf<EncodableMap>();
    // An answer of any other type counts as a failed preparation.
    if (map == nullptr)
        throw ZelmoraTtsRuntimeException(kNotPrepared);
    co_return ZelmoraTtsEngineInfo::fromMap(*map);
}

QCoro::Task<ZelmoraTtsSynthesizedClip> ZelmoraTtsRuntime::synthesizeToFile(
    QList<int> tokens, QList<int> stress, int voiceIndex, double speed, QString outputPath, int nfe, int seed)
{
    const qint64 startedMicros = m_clock.steadyMicros();
    const MethodChannel channel(m_messenger, kChannelName);
    EncodableMap arguments;
    arguments.emplace("tokens", encodableInts(tokens));
    arguments.emplace("stress", encodableInts(stress));
    arguments.emplace("voiceIndex", voiceIndex);
    arguments.emplace("speed", speed);
    arguments.emplace("outputPath", outputPath.toStdString());
    arguments.emplace("nfe", nfe);
    arguments.emplace("seed", seed);
    const MethodResponse response = co_await channel.invokeMethod("synthesizeToFile", std::move(arguments));
    // Taken as soon as the host answers, so the figure covers packing the arguments and the
    // channel's round trip, but not reading the answer.
    const qint64 elapsedMicros = m_clock.steadyMicros() - startedMicros;
    if (response.isError())
        throwPlatformError(response.error(), kSynthesisFailed);
    const EncodableValue answer = response.valueOrThrow("synthesizeToFile", kChannelName);
    const EncodableMap *map = answer.getIf<EncodableMap>();
    // An answer that is not a map leaves the path null, so it fails just like a map whose path is
    // null.
    const EncodableValue path = map ? answer["path"] : EncodableValue();
    if (path.isNull())
        throw ZelmoraTtsRuntimeException(kSynthesisFailed);
    ZelmoraTtsSynthesizedClip clip;
    clip.path = textForm(path);
    const EncodableValue duration = answer["durationSec"];
    // The host may send a whole number, so 3 is taken as 3.0. Any other type leaves audioSeconds
    // at its initial value, and the clip is still returned.
    if (const double *seconds = duration.getIf<double>())
        clip.audioSeconds = *seconds;
    else if (const std::int64_t *whole = duration.getIf<std::int64_t>())
        clip.audioSeconds = double(*whole);
    clip.synthesisSeconds = double(elapsedMicros) / 1000000.0;
    co_return clip;
}

QCoro::Task<> ZelmoraTtsRuntime::cancel()
{
    try {
        const MethodChannel channel(m_messenger, kChannelName);
        // The response is dropped unread, so an error answer is ignored just as an exception is.
        co_await channel.invokeMethod("cancel");
    } catch (const std::exception &) {
        // Cancelling is best effort: the request it aims at ends either way.
    }
}
