/*
 * Builds ffmpeg command lines and runs them as child processes to measure a video, take out its
 * sound and put dubbed sound under its picture. ensureReady has to come first, because it stores
 * the program's path: until then run throws and probing gives 0.0. remux either keeps the
 * picture's timing or, when passages need more time, builds a filter graph that slows them down.
 * Both ways end in runIntoPart, which handles the retry and gives the finished file its name.
 */
#include "plugins/zelmora_video_translate_plugin/src/desktop_ffmpeg_media_tools.h"

#include "app/platform/system/child_process.h"
#include "app/utils/text/ecma_regex.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// yuv420p is set because many players cannot show H.264 with finer colour sampling, which libx264
// might otherwise keep from the source.
const QStringList kX264 {
    u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-crf"_s, u"23"_s, u"-pix_fmt"_s, u"yuv420p"_s};
// The mpeg4 encoder has no CRF mode, so quality is set by the quantiser scale, where lower is
// better.
const QStringList kMpeg4 {u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"4"_s};

// The suffix keeps its dot: "Clip.MKV" gives ".mkv". Just the file name is searched, so a dot in a
// folder's name does not count.
QString lowerSuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString secondsText(qint64 ms)
{
    // QString::number ignores the locale and writes a decimal point, as filter arguments need:
    // 1234 ms gives "1.234".
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// Where ffmpeg writes before the result takes the target's name: beside it, with the target's extension so that
// ffmpeg picks the same container ("dubbed_1.mp4" is written as "dubbed_1.part.mp4").
QString partPathFor(const QString &outPath)
{
    const QFileInfo target(outPath);
    const QString suffix = target.suffix();
    // The extra 1 takes off the dot. A name without an extension just gets ".part" at its end.
    const QString base = suffix.isEmpty() ? outPath : outPath.left(outPath.size() - suffix.size() - 1);
    return base + u".part"_s + (suffix.isEmpty() ? QString() : u"."_s + suffix);
}

// The part file takes the target's place.
void settlePart(const QString &part, const QString &outPath)
{
    std::error_code error;
    // This rename replaces an existing target, which QFile::rename refuses to do. Both names lie
    // in the same folder, so no data is copied. On failure the part file is removed and an older
    // target stays.
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(outPath).toStdString(), error);
    if (error) {
        QFile::remove(part);
        throw VideoDubToolException(VideoDubTexts::videoProcessingFailed);
    }
}

} // namespace

QStringList DesktopFfmpegMediaTools::defaultCandidates()
{
    return {u"ffmpeg"_s, u"/usr/local/bin/ffmpeg"_s, u"/usr/bin/ffmpeg"_s};
}

DesktopFfmpegMediaTools::DesktopFfmpegMediaTools(QStringList candidates)
    : m_candidates(std::move(candidates))
{
}

QCoro::Task<std::optional<QString>> DesktopFfmpegMediaTools::findSystemFfmpeg() const
{
    // The loop runs over a copy in the coroutine's own frame, since it is suspended while each
    // candidate is tried.
    const QStringList candidates = m_candidates;
    for (const QString &candidate : candidates) {
        QCoro::Task<ProcessOutcome> asking = runChildProcess(candidate, {u"-version"_s}, ProcessOutput::Collected);
        const ProcessOutcome outcome = co_await std::move(asking);
        if (outcome.succeeded()) {
            const std::optional<QString> found = candidate;
            co_return found;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> DesktopFfmpegMediaTools::ensureReady(
    std::optional<VideoDubToolsManifest>, ToolsProgressCallback onProgress)
{
    // Later calls skip the search and just report progress. A failed search leaves the path empty,
    // so the next call tries the candidates again.
    if (m_ffmpegPath.isEmpty()) {
        QCoro::Task<std::optional<QString>> finding = findSystemFfmpeg();
        const std::optional<QString> found = co_await std::move(finding);
        if (!found)
            throw VideoDubToolException(VideoDubTexts::toolNotFound);
        m_ffmpegPath = *found;
    }
    if (onProgress)
        onProgress({1.0, VideoDubTexts::systemFfmpegUsed});
}

QCoro::Task<> DesktopFfmpegMediaTools::run(QStringList arguments) const
{
    if (m_ffmpegPath.isEmpty())
        throw VideoDubToolException(VideoDubTexts::toolNotReady);
    // "-y" lets ffmpeg overwrite without asking, which a retry needs when the first run has left a
    // part file.
    QCoro::Task<ProcessOutcome> running = runChildProcess(m_ffmpegPath,
        QStringList {u"-y"_s, u"-hide_banner"_s, u"-loglevel"_s, u"error"_s} + arguments, ProcessOutput::Collected);
    const ProcessOutcome outcome = co_await std::move(running);
    if (!outcome.succeeded())
        throw VideoDubToolException(VideoDubTexts::videoProcessingFailed);
}

// "Duration: 00:01:02.50" gives 0 * 3600 + 1 * 60 + 2.5 = 62.5. "Duration: N/A" does not match and
// gives 0.0.
double DesktopFfmpegMediaTools::parseDuration(const QString &report)
{
    static const EcmaRegex duration(uR"(Duration:\s*(\d+):(\d+):(\d+(?:\.\d+)?))");
    const std::optional<EcmaRegex::Match> found = duration.match(report);
    if (!found)
        return 0.0;
    return found->captured(1).toDouble() * 3600 + found->captured(2).toDouble() * 60 + found->captured(3).toDouble();
}

QCoro::Task<double> DesktopFfmpegMediaTools::probeDurationSeconds(QString videoPath)
{
    if (m_ffmpegPath.isEmpty())
        co_return 0.0;
    // Given no output file, ffmpeg describes the input and exits with an error, so the outcome is
    // not checked. run() would not do here: it throws on that exit, and its log level hides the
    // duration line.
    QCoro::Task<ProcessOutcome> probing
        = runChildProcess(m_ffmpegPath, {u"-hide_banner"_s, u"-i"_s, videoPath}, ProcessOutput::Collected);
    const ProcessOutcome outcome = co_await std::move(probing);
    co_return parseDuration(
        QString::fromUtf8(outcome.standardError) + u'\n' + QString::fromUtf8(outcome.standardOutput));
}

QCoro::Task<QString> DesktopFfmpegMediaTools::extractAudio(QString videoPath, QString outPath)
{
    // "-f wav" fixes the container whatever extension outPath has.
    QCoro::Task<> running
        = run({u"-i"_s, videoPath, u"-vn"_s, u"-ac"_s, u"1"_s, u"-ar"_s, u"16000"_s, u"-f"_s, u"wav"_s, outPath});
    co_await std::move(running);
    co_return outPath;
}

bool DesktopFfmpegMediaTools::requiresMp4Transcode(const QString &videoPath, const QString &outPath)
{
    const QString source = lowerSuffix(videoPath);
    return lowerSuffix(outPath) == u".mp4"_s && (source == u".webm"_s || source == u".mkv"_s || source == u".avi"_s);
}

QCoro::Task<QString> DesktopFfmpegMediaTools::remux(
    QString videoPath, QString audioPath, QString outPath, QList<DubSegment> timeline)
{
    QList<DubSegment> stretched;
    for (const DubSegment &segment : timeline) {
        if (segment.hasExpandedTiming()
            && segment.dubbedEndMs - segment.dubbedStartMs > segment.endMs - segment.startMs)
            stretched.append(segment);
    }
    // stretchGraph walks the source with a cursor that never goes back, so the segments must come
    // in order of their source start.
    std::stable_sort(stretched.begin(), stretched.end(),
        [](const DubSegment &a, const DubSegment &b) { return a.startMs < b.startMs; });
    if (!stretched.isEmpty()) {
        QCoro::Task<QString> expanding = remuxExpandedTimeline(videoPath, audioPath, outPath, stretched);
        QString written = co_await std::move(expanding);
        co_return written;
    }
    QCoro::Task<QString> plain = plainRemux(videoPath, audioPath, outPath);
    QString written = co_await std::move(plain);
    co_return written;
}

QCoro::Task<> DesktopFfmpegMediaTools::runIntoPart(
    VideoArguments arguments, QString outPath, QStringList video, std::optional<QStringList> retryVideo) const
{
    // Nothing half-written ever lies under the target's name: a failed or broken-off run leaves only the part file,
    // which goes too.
    const QString part = partPathFor(outPath);
    // co_await is not allowed inside a catch handler, so the handler just notes the retry and the
    // second run starts after it.
    bool retry = false;
    try {
        QCoro::Task<> running = run(arguments(video, part));
        co_await std::move(running);
    } catch (const VideoDubToolException &) {
        if (!retryVideo) {
            QFile::remove(part);
            throw;
        }
        retry = true;
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (retry) {
        try {
            QCoro::Task<> again = run(arguments(*retryVideo, part));
            co_await std::move(again);
        } catch (...) {
            QFile::remove(part);
            throw;
        }
    }
    // Reached only after a run has succeeded.
    settlePart(part, outPath);
}

QCoro::Task<QString> DesktopFfmpegMediaTools::plainRemux(QString videoPath, QString audioPath, QString outPath) const
{
    const bool transcode = requiresMp4Transcode(videoPath, outPath);
    // The picture comes from the first input and the sound from the second, so the video's own
    // sound is left out. "-shortest" ends the file with the shorter of the two.
    const VideoArguments arguments = [videoPath, audioPath](const QStringList &video, const QString &target) {
        return QStringList {u"-i"_s, videoPath, u"-i"_s, audioPath, u"-map"_s, u"0:v:0"_s, u"-map"_s, u"1:a:0"_s}
        + video + QStringList {u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s, u"-shortest"_s, target};
    };
    // Some builds lack libx264: a transcode is tried once more with mpeg4.
    QCoro::Task<> running = runIntoPart(arguments, outPath, transcode ? kX264 : QStringList {u"-c:v"_s, u"copy"_s},
        transcode ? std::optional<QStringList>(kMpeg4) : std::nullopt);
    co_await std::move(running);
    co_return outPath;
}

// For a 5000 ms video with a segment at 1000-3000 dubbed in 3000 ms, the clips are 0-1000 at 1.0,
// 1000-3000 at 1.5 and 3000-5000 at 1.0, so the output lasts 6 seconds. Segments need a dubbed
// length, which remux ensures through hasExpandedTiming.
QString DesktopFfmpegMediaTools::stretchGraph(const QList<DubSegment> &segments, qint64 durationMs)
{
    QStringList filters;
    QString labels;
    int count = 0;
    const auto addClip = [&](qint64 from, qint64 to, double factor) {
        // Empty spans make no clip, so neighbouring segments or one at the very start leave no
        // empty input for concat.
        if (from >= to)
            return;
        const QString label = u"v"_s + QString::number(count);
        // Each clip's times are first brought back to zero and then multiplied, so a factor above
        // 1 slows the picture down.
        filters.append(u"[0:v:0]trim=start="_s + secondsText(from) + u":end="_s + secondsText(to)
            + u",setpts=(PTS-STARTPTS)*"_s + QString::number(factor, 'f', 9) + u'[' + label + u']');
        labels += u'[' + label + u']';
        ++count;
    };
    qint64 cursor = 0;
    for (const DubSegment &segment : segments) {
        // Overlaps are cut off: with the cursor at 3000, a segment at 2000-3500 becomes 3000-3500.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        const qint64 start = std::clamp(segment.startMs, cursor, std::max(cursor, durationMs));
        const qint64 end = std::clamp(segment.endMs, start, std::max(start, durationMs));
        addClip(cursor, start, 1.0);
        // In doubles: a server's times may be anywhere in 64 bits, and their difference must not wrap round.
        double dubbed = 0;
        if (segment.dubbedAudioDurationMs > 0)
            dubbed = double(segment.dubbedAudioDurationMs);
        else if (segment.dubbedEndMs > segment.dubbedStartMs)
            dubbed = double(segment.dubbedEndMs) - double(segment.dubbedStartMs);
        // The whole dubbed length is spread over what the clamping left: 3000 ms of speech on a
        // span cut to 1000 ms gives 3.0. An empty span gets 1.0 to avoid dividing by zero, and
        // addClip then drops it.
        const double factor = end - start < 1 ? 1.0 : dubbed / double(end - start);
        addClip(start, end, factor);
        cursor = end;
    }
    addClip(cursor, durationMs, 1.0);
    if (count == 0)
        return {};
    // concat joins the clips in label order, and n must equal the number of labels. It carries
    // picture alone (a=0); the sound is mapped separately.
    filters.append(labels + u"concat=n="_s + QString::number(count) + u":v=1:a=0[vout]"_s);
    return filters.join(u';');
}

QCoro::Task<QString> DesktopFfmpegMediaTools::remuxExpandedTimeline(
    QString videoPath, QString audioPath, QString outPath, QList<DubSegment> segments)
{
    QCoro::Task<double> probing = probeDurationSeconds(videoPath);
    const double seconds = co_await std::move(probing);
    // An unknown duration is 0.0, which clamps every clip to nothing. The graph is then empty and
    // the plain way below is taken.
    const QString graph = stretchGraph(segments, std::llround(seconds * 1000.0));
    if (graph.isEmpty()) {
        QCoro::Task<QString> plain = plainRemux(videoPath, audioPath, outPath);
        QString written = co_await std::move(plain);
        co_return written;
    }
    // The picture is taken from the graph's [vout] instead of the input stream. "+faststart" puts
    // the MP4 index at the front, so playback can begin before the whole file has arrived.
    const VideoArguments arguments = [videoPath, audioPath, graph](const QStringList &video, const QString &target) {
        return QStringList {u"-i"_s, videoPath, u"-i"_s, audioPath, u"-filter_complex"_s, graph, u"-map"_s, u"[vout]"_s,
                   u"-map"_s, u"1:a:0"_s}
        + video + QStringList {u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s, u"-movflags"_s, u"+faststart"_s, target};
    };
    // Filtered frames cannot be stream-copied, so this way encodes whatever the extensions are.
    QCoro::Task<> running = runIntoPart(arguments, outPath, kX264, kMpeg4);
    co_await std::move(running);
    co_return outPath;
}
