// libFuzzer target for the dubbing server's answers and what the program builds from them: job statuses, segment
// manifests, translated timelines, voices and the tools manifest, the stored active task, and a timeline on its
// way to the plug-in (the ready entries in source order, the channel's "timeline" argument, the plug-in's plan and
// the ffmpeg program's stretch graph). Only a list member of another kind may fail, with
// VideoDubUnavailableException. Promises: a manifest written to disk reads back as the same manifest; a stored
// task loads back as itself; the plan covers the source from 0 to its end in order, with no negative length.
#include "app/storage/memory_store.h"
#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/native/timeline.h"
#include "plugins/zelmora_video_translate_plugin/src/desktop_ffmpeg_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/progressive_dub_assembler.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_id.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_status.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segments.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_timeline.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_tools_manifest.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_voices.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <cmath>

namespace {

QString dump(const ordered_json &value)
{
    return QString::fromStdString(json::compact(value));
}

// The channel's "timeline" argument as the program's native media tools send it for a remux.
EncodableValue channelTimeline(const QList<DubSegment> &timeline)
{
    EncodableList segments;
    for (const DubSegment &segment : timeline) {
        if (!segment.hasExpandedTiming())
            continue;
        segments.emplace_back(EncodableMap {{"sourceStartMs", segment.startMs}, {"sourceEndMs", segment.endMs},
            {"outputStartMs", segment.dubbedStartMs}, {"outputEndMs", segment.effectiveDubbedEndMs()}});
    }
    return EncodableValue(std::move(segments));
}

void checkPlan(const QList<DubSegment> &timeline, std::int64_t durationUs)
{
    const std::vector<TimelinePiece> pieces = planTimeline(parseTimeline(channelTimeline(timeline)), durationUs);
    std::int64_t cursor = 0;
    for (const TimelinePiece &piece : pieces) {
        fuzz::check(piece.sourceStartUs == cursor && piece.sourceEndUs > piece.sourceStartUs,
            "the plan's pieces follow one another", QString::number(piece.sourceStartUs));
        fuzz::check(piece.outputLengthUs >= 0, "no piece has a negative length", QString::number(piece.outputLengthUs));
        cursor = piece.sourceEndUs;
    }
    fuzz::check(cursor == std::max<std::int64_t>(durationUs, 0), "the plan covers the source to its end",
        QString::number(cursor) + u'/' + QString::number(durationUs));
}

void checkTimeline(const QList<DubSegment> &segments)
{
    for (const DubSegment &segment : segments) {
        segment.hasExpandedTiming();
        segment.effectiveDubbedEndMs();
    }
    for (const std::int64_t durationUs : {std::int64_t(0), std::int64_t(10'000'000), std::int64_t(7'200'000'000)})
        checkPlan(segments, durationUs);
    QList<DubSegment> sorted = segments;
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const DubSegment &a, const DubSegment &b) { return a.startMs < b.startMs; });
    DesktopFfmpegMediaTools::stretchGraph(sorted, 10'000);
}

void checkManifest(const ordered_json &object)
{
    VideoDubSegments manifest;
    try {
        manifest = VideoDubSegments::fromJson(object);
    } catch (const VideoDubUnavailableException &) {
        return;
    }
    const ordered_json written = manifest.toJson();
    const VideoDubSegments reread = VideoDubSegments::fromJson(written);
    if (!(reread.jobId == manifest.jobId && reread.totalCount == manifest.totalCount
            && reread.readyCount == manifest.readyCount && reread.segments == manifest.segments))
        fuzz::fail("a manifest written to disk reads back as the same manifest", dump(written));
    for (const VideoDubSegmentArtifact &segment : manifest.segments)
        segment.toTimelineSegment();
    const QList<DubSegment> ready = ProgressiveDubAssembler::timeline(manifest.segments);
    for (qsizetype i = 1; i < ready.size(); ++i)
        fuzz::check(ready[i - 1].startMs <= ready[i].startMs, "the ready entries come in source order");
    checkTimeline(ready);
    for (const VideoDubSegmentArtifact &segment : manifest.segments)
        ProgressiveDubAssembler::wavHeader(segment.audioDurationMs, segment.sampleRate);
}

void checkTask(const QByteArray &bytes, FakeClock &clock)
{
    auto store = std::make_shared<MemoryStore>();
    runTask(clock, store->setString(VideoDubTaskStore::kKey, QString::fromUtf8(bytes)));
    VideoDubTaskStore tasks(store);
    const std::optional<VideoDubActiveTask> task = tasks.load();
    if (!task)
        return;
    fuzz::check(isValidVideoDubJobId(task->jobId) && !task->sourceVideoPath.isEmpty(), "a loaded task is usable");
    fuzz::check(runTask(clock, tasks.save(*task)), "a task is stored");
    const std::optional<VideoDubActiveTask> again = tasks.load();
    if (!again)
        fuzz::fail("a stored task loads back", dump(task->toJson()));
    if (std::isfinite(task->durationSeconds))
        if (*again != *task)
            fuzz::fail("a stored task loads back as itself", dump(task->toJson()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static FakeClock clock;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkTask(bytes, clock);
    const std::optional<ordered_json> root = json::parse(std::string_view(bytes.constData(), size));
    if (!root || !root->is_object())
        return 0; // the service reads object bodies only
    const VideoDubJobStatus status = VideoDubJobStatus::fromJson(*root);
    status.isCompleted();
    status.isFailed();
    status.isPaused();
    status.isCancelled();
    isValidVideoDubJobId(status.jobId);
    checkManifest(*root);
    try {
        checkTimeline(VideoDubTimeline::fromJson(*root).segments);
    } catch (const VideoDubUnavailableException &) {
    }
    try {
        VideoDubVoices::fromJson(*root);
    } catch (const VideoDubUnavailableException &) {
    }
    try {
        VideoDubToolsManifest::fromJson(*root);
    } catch (const VideoDubUnavailableException &) {
    }
    return 0;
}
