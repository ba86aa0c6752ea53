// The progressive dub track of a one-hour video (24 kHz mono 16-bit, 172.8 MB) built from 720 segments of 5 s
// and wrapped into its WAV file, against `cat` copying a file of the same size in the same run. Goal: at least half
// of cat's MB/s, counting the track's bytes once, and peak memory that does not grow with the track (the assembler
// streams through one buffer).
#include "plugins/zelmora_video_translate_plugin/src/progressive_dub_assembler.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr qint64 kRate = 24000;
constexpr qint64 kSegmentMs = 5000;
constexpr int kSegments = 720;
// One segment is 24,000 * 2 * 5 = 240,000 bytes, and 720 of them make 172,800,000. The WAV header
// is not counted.
constexpr qint64 kTrackBytes = kRate * 2 * kSegmentMs / 1000 * kSegments;

template<typename T>
T await(QCoro::Task<T> task)
{
    bool done = false;
    std::optional<T> value;
    // The lambda outlives its coroutine, which reads the captures through it.
    auto body = [&]() -> QCoro::Task<> {
        // The value is stored before done is set, because the loop below stops on done and the
        // result is then read without a check.
        value.emplace(co_await std::move(task));
        done = true;
    };
    QCoro::Task<> driver = body();
    // Sleeps until an event arrives on this thread, so a QCoreApplication must exist and the
    // task's completion has to wake its loop.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*value);
}

void await(QCoro::Task<> task)
{
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    };
    QCoro::Task<> driver = body();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double peakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. It is a high-water mark that never falls, so only the
    // difference between two readings says anything, and RUSAGE_SELF leaves out the cat process.
    return double(usage.ru_maxrss) / 1024.0;
}

double catMegabytesPerSecond(const QString &source, const QString &target)
{
    const std::string command = "cat '" + source.toStdString() + "' > '" + target.toStdString() + "'";
    const auto start = std::chrono::steady_clock::now();
    // A failed copy gives 0, which also makes the reported floor 0. The time includes starting the
    // shell.
    if (std::system(command.c_str()) != 0)
        return 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QFile::remove(target);
    return double(kTrackBytes) / 1e6 / seconds;
}

void DubAssemblyOneHour(benchmark::State &state)
{
    // The folder sits in the working directory, so both the assembler and cat are measured on that
    // file system.
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/dub-bench-XXXXXX"));
    const QString segmentPath = folder.filePath(QStringLiteral("segment.pcm"));
    {
        // The inner scope closes the file, and so flushes it, before the assembler reads it. All
        // 720 segments are appended from this single file.
        QFile segment(segmentPath);
        segment.open(QIODevice::WriteOnly);
        segment.write(QByteArray(kRate * 2 * kSegmentMs / 1000, '\x11'));
    }
    QList<VideoDubSegmentArtifact> artifacts;
    for (int index = 0; index < kSegments; ++index) {
        VideoDubSegmentArtifact artifact;
        artifact.index = index;
        artifact.sampleRate = kRate;
        // Segments follow each other without gaps: index 1 covers 5000 to 10,000 ms, and the last
        // ends at 3,600,000 ms, matching the 3600.0 seconds passed below. The dubbed times equal
        // the source times.
        artifact.startMs = index * kSegmentMs;
        artifact.endMs = artifact.startMs + kSegmentMs;
        artifact.dubbedStartMs = artifact.startMs;
        artifact.dubbedEndMs = artifact.endMs;
        artifact.ready = true;
        artifacts.append(artifact);
    }
    // Read after the inputs are built, so their memory is not counted as growth.
    const double memoryBefore = peakMiB();
    double megabytesPerSecond = 0;
    double appendSeconds = 0;
    for (auto _ : state) {
        const QString workspace = folder.filePath(QStringLiteral("job_bench"));
        // Clears the previous iteration's track before the clock starts, so each run builds from
        // nothing.
        QDir(workspace).removeRecursively();
        ProgressiveDubAssembler assembler;
        const auto start = std::chrono::steady_clock::now();
        // Each append is awaited before the next begins, so segments arrive in index order and
        // never at the same time.
        for (const VideoDubSegmentArtifact &artifact : artifacts)
            await(assembler.appendSegment(segmentPath, artifact, workspace, 3600.0));
        const auto appended = std::chrono::steady_clock::now();
        await(assembler.finalizeWav(folder.filePath(QStringLiteral("dubbed.wav")), artifacts, workspace, 3600.0));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // UseManualTime takes its figure from here, which keeps the workspace cleanup out of the
        // result. The other figures are overwritten each time, so the counters show the last
        // iteration.
        state.SetIterationTime(seconds);
        appendSeconds = std::chrono::duration<double>(appended - start).count();
        megabytesPerSecond = double(kTrackBytes) / 1e6 / seconds;
    }
    // Copies the WAV left by the last iteration, so this has to come after the loop.
    const double cat = catMegabytesPerSecond(
        folder.filePath(QStringLiteral("dubbed.wav")), folder.filePath(QStringLiteral("cat-copy.wav")));
    state.counters["MB_per_s"] = megabytesPerSecond;
    state.counters["cat_MB_per_s"] = cat;
    state.counters["floor_MB_per_s"] = cat / 2;
    state.counters["peak_growth_MiB"] = peakMiB() - memoryBefore;
    // Bytes / 1e3 / (MB/s) gives milliseconds: at 1000 MB/s the track takes 172.8 ms.
    std::printf("dub assembly: %.0f MB/s (appending %.0f ms of %.0f), cat %.0f MB/s (floor %.0f), peak memory grew "
                "%.1f MiB\n",
        megabytesPerSecond, appendSeconds * 1000, double(kTrackBytes) / 1e3 / megabytesPerSecond, cat, cat / 2,
        peakMiB() - memoryBefore);
}

BENCHMARK(DubAssemblyOneHour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
