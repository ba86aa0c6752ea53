/*
 * Sends each media operation to one of two MediaTools implementations and gives the caller a
 * single answer. The three operations share a shape: a successful native call returns early, while
 * a native exception is logged and control drops to the ffmpeg half, which a preferred extension
 * enters directly. ensureReady has to run first if ffmpeg is to receive a manifest, since
 * ensureFfmpegReady passes on whatever m_manifest holds at that moment. An error from the ffmpeg
 * half goes to the caller, as nothing stands behind it.
 */
#include "plugins/zelmora_video_translate_plugin/src/hybrid_media_tools.h"

#include "app/storage/content_cache_setup.h"
#include "plugins/zelmora_video_translate_plugin/src/desktop_ffmpeg_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/native_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"

#include <QDebug>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// The plug-in's failure is not the user's (ffmpeg takes over), but its cause must be findable.
void logNativeFailure(const QString &operation, std::exception_ptr failure)
{
    qWarning().noquote() << videoDubLogError(u"native "_s + operation + u" failed, ffmpeg takes over"_s, failure);
}
} // namespace

std::unique_ptr<MediaTools> MediaTools::create()
{
    return std::make_unique<HybridMediaTools>(
        std::make_unique<NativeMediaTools>(ContentCacheSetup::hostMessenger().value_or(BinaryMessenger().peer())),
        std::make_unique<DesktopFfmpegMediaTools>());
}

HybridMediaTools::HybridMediaTools(std::unique_ptr<MediaTools> native, std::unique_ptr<MediaTools> ffmpeg)
    : m_native(std::move(native))
    , m_ffmpeg(std::move(ffmpeg))
{
}

bool HybridMediaTools::shouldPreferFfmpeg(const QString &videoPath)
{
    // Taking the file name first keeps a dot in a folder from counting: "/a.mkv/clip" has no
    // extension and goes native, while "Clip.MKV" gives ".mkv".
    const QString name = QFileInfo(videoPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    return extension == u".webm"_s || extension == u".mkv"_s || extension == u".avi"_s;
}

QString HybridMediaTools::wavPathFor(const QString &path)
{
    // A dot counts only after the last slash: in "/tmp/job.1/audio" the dot is at 8 and the slash
    // at 10, so ".wav" is appended.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return (dot > slash ? path.left(dot) : path) + u".wav"_s;
}

QCoro::Task<> HybridMediaTools::ensureReady(
    std::optional<VideoDubToolsManifest> manifest, ToolsProgressCallback onProgress)
{
    // Stored before the await, so ffmpeg still has the manifest if readying the native tools
    // throws.
    m_manifest = std::move(manifest);
    QCoro::Task<> readying = m_native->ensureReady(m_manifest, std::move(onProgress));
    co_await std::move(readying);
}

QCoro::Task<> HybridMediaTools::ensureFfmpegReady()
{
    if (m_ffmpegReady)
        co_return;
    // A download's progress would only be traced; the system's ffmpeg reports none worth showing.
    QCoro::Task<> readying = m_ffmpeg->ensureReady(m_manifest, [](const ToolsProgress &) {});
    co_await std::move(readying);
    m_ffmpegReady = true;
}

QCoro::Task<double> HybridMediaTools::probeDurationSeconds(QString videoPath)
{
    if (!shouldPreferFfmpeg(videoPath)) {
        std::exception_ptr failure;
        try {
            QCoro::Task<double> probing = m_native->probeDurationSeconds(videoPath);
            const double seconds = co_await std::move(probing);
            // A native answer of 0.0, which NativeMediaTools gives for a null reply, counts as
            // success and does not lead to ffmpeg.
            co_return seconds;
        } catch (const std::exception &) {
            // co_await is not allowed inside a catch handler, so the exception is kept and the
            // ffmpeg attempt follows outside it. Types not derived from std::exception skip the
            // fallback and reach the caller.
            failure = std::current_exception();
        }
        logNativeFailure(u"duration probe"_s, failure);
    }
    QCoro::Task<> readying = ensureFfmpegReady();
    co_await std::move(readying);
    QCoro::Task<double> probing = m_ffmpeg->probeDurationSeconds(videoPath);
    const double seconds = co_await std::move(probing);
    co_return seconds;
}

QCoro::Task<QString> HybridMediaTools::extractAudio(QString videoPath, QString outPath)
{
    if (!shouldPreferFfmpeg(videoPath)) {
        std::exception_ptr failure;
        try {
            QCoro::Task<QString> extracting = m_native->extractAudio(videoPath, outPath);
            QString written = co_await std::move(extracting);
            co_return written;
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
        logNativeFailure(u"extractAudio"_s, failure);
    }
    QCoro::Task<> readying = ensureFfmpegReady();
    co_await std::move(readying);
    QCoro::Task<QString> extracting = m_ffmpeg->extractAudio(videoPath, wavPathFor(outPath));
    QString written = co_await std::move(extracting);
    co_return written;
}

QCoro::Task<QString> HybridMediaTools::remux(
    QString videoPath, QString audioPath, QString outPath, QList<DubSegment> timeline)
{
    if (!shouldPreferFfmpeg(videoPath)) {
        std::exception_ptr failure;
        try {
            // The arguments are copied, not moved, because the ffmpeg attempt below needs them
            // again after a failure.
            QCoro::Task<QString> joining = m_native->remux(videoPath, audioPath, outPath, timeline);
            QString written = co_await std::move(joining);
            co_return written;
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
        logNativeFailure(u"remux"_s, failure);
    }
    QCoro::Task<> readying = ensureFfmpegReady();
    co_await std::move(readying);
    // Unlike in extractAudio, outPath goes to ffmpeg unchanged, and the timeline is passed whole.
    QCoro::Task<QString> joining = m_ffmpeg->remux(videoPath, audioPath, outPath, timeline);
    QString written = co_await std::move(joining);
    co_return written;
}
