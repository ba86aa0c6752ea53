// The video translation plug-in's heavy operations against the ffmpeg program doing the same work: a 20-segment
// remux of a 60 s 720p clip (the dub converted to AAC, the picture retimed by the same filter graph and encoded
// with libx264 at CRF 20, preset veryfast, without B-frames) and the speech-grade compression of its sound. Each run
// is a child process, so its wall time is its own. Goal: at most 1.2 times ffmpeg's time.
#include "plugins/zelmora_video_translate_plugin/native/media_operations.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {
const fs::path kData = fs::path(ZELMORA_BUILD_DIR) / "bench-data";
// Both generated inputs take their length from this: the clip lasts 60 s and the dub 70 s. The
// timeline's last source stretch ends at 59 s, so a shorter clip would leave segments pointing
// past its end.
constexpr int kSeconds = 60;

// Made once with ffmpeg and kept in the build tree.
fs::path madeOnce(const std::string &name, const std::string &inputs)
{
    const fs::path file = kData / name;
    if (fs::exists(file))
        return file;
    fs::create_directories(kData);
    // The extension is repeated after ".part" because ffmpeg picks the container from it:
    // compose-dub.wav is first written as compose-dub.wav.part.wav. The rename runs only when
    // ffmpeg succeeded, so an interrupted run never leaves a half-written file under the final
    // name, where the exists check would accept it. On failure the caller gets an empty path.
    const std::string part = file.string() + ".part" + file.extension().string();
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + inputs + " '" + part + "' && mv '" + part
        + "' '" + file.string() + "'";
    return std::system(command.c_str()) == 0 ? file : fs::path();
}

fs::path clip()
{
    return madeOnce("compose-720p-60s.mp4",
        "-f lavfi -i testsrc2=size=1280x720:rate=30:duration=" + std::to_string(kSeconds)
            + " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(kSeconds)
            + " -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac");
}

fs::path dub()
{
    return madeOnce("compose-dub.wav",
        "-f lavfi -i sine=frequency=300:sample_rate=24000:duration=" + std::to_string(kSeconds + 10));
}

// Every 3 s a 2 s stretch, stretched and squeezed in turn.
std::vector<TimelineSegment> timeline()
{
    std::vector<TimelineSegment> segments;
    for (int i = 0; i < 20; ++i) {
        const std::int64_t start = i * 3000;
        // Segment 0 spreads source 0-2000 ms over 0-3000 ms (1.5 times as long), and segment 1
        // squeezes 3000-5000 ms into 3000-4500 ms (0.75 times).
        const std::int64_t target = i % 2 == 0 ? 3000 : 1500;
        segments.push_back({start, start + 2000, start, start + target});
    }
    return segments;
}

// The same retiming for the ffmpeg program, as one flat setpts expression over whole microseconds (the plug-in maps
// each frame's time itself).
std::string retimingFilter(const std::vector<TimelinePiece> &pieces)
{
    std::string sum;
    std::int64_t output = 0;
    for (const TimelinePiece &piece : pieces) {
        const std::string s = std::to_string(piece.sourceStartUs);
        const std::string e = std::to_string(piece.sourceEndUs);
        if (!sum.empty())
            sum += '+';
        // Each piece adds a term that is zero outside its own source range, so the sum equals the
        // one term that applies. The ranges are half open, so a frame on a shared boundary counts
        // once. A piece from 0 to 2000000 with output length 3000000 at output 0 sends T = 1 s to
        // 1000000*3000000/2000000 = 1500000 us. The source length is the divisor and must not be
        // zero.
        sum += "gte(T*1000000," + s + ")*lt(T*1000000," + e + ")*(" + std::to_string(output) + "+(T*1000000-" + s + ")*"
            + std::to_string(piece.outputLengthUs) + "/" + std::to_string(piece.sourceEndUs - piece.sourceStartUs)
            + ")";
        // Pieces are laid end to end: the next one starts where this one's output stops.
        output += piece.outputLengthUs;
    }
    // Dividing by 1000000 and then by TB turns microseconds into the stream's timestamp units. The
    // quotes keep the commas inside gte and lt from being read as filter separators.
    return "setpts='(" + sum + ")/1000000/TB'";
}

std::int64_t plannedLengthUs(const std::vector<TimelinePiece> &pieces)
{
    std::int64_t length = 0;
    for (const TimelinePiece &piece : pieces)
        length += piece.outputLengthUs;
    return length;
}

// Fastest run in seconds under keys such as "remux/plugin". It is written in the parent, since a
// child's memory is lost when it exits, and main reads it after all runs.
std::map<std::string, double> g_best;

template<typename Work>
void inChild(benchmark::State &state, const std::string &name, Work work)
{
    // The clock starts before the fork, so both contenders pay for process creation, and ffmpeg
    // also for its program start.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, which
    // would otherwise print the benchmark's pending output twice.
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child killed by a signal has no exit code, so WIFEXITED is tested first. A failed run
    // returns before it can enter g_best.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the run failed");
        return;
    }
    state.SetIterationTime(seconds);
    // The first lookup creates the entry as 0, which therefore means that no run has been recorded
    // yet.
    double &best = g_best[name];
    if (best == 0 || seconds < best)
        best = seconds;
}

void BM_PluginRemux(benchmark::State &state)
{
    const fs::path video = clip();
    const fs::path audio = dub();
    for (auto _ : state) {
        inChild(state, "remux/plugin", [&] {
            // Exceptions have to end here: one that escaped would unwind into the child's copy of
            // the benchmark harness instead of giving exit code 1.
            try {
                mediaOperations::remux(video, audio, kData / "plugin-remux.mp4", timeline());
                return true;
            } catch (const std::exception &error) {
                std::fprintf(stderr, "%s\n", error.what());
                return false;
            }
        });
    }
}

void BM_FfmpegRemux(benchmark::State &state)
{
    // Inputs, filter graph and arguments are prepared before the loop, so none of that is timed.
    const fs::path video = clip();
    const fs::path audio = dub();
    const std::vector<TimelinePiece> pieces = planTimeline(timeline(), std::int64_t(kSeconds) * 1'000'000);
    const std::string graph = "[0:v]" + retimingFilter(pieces) + ",scale=1280:720,format=yuv420p[v]";
    // Six decimals keep the planned length exact to the microsecond. It is passed as -t, which
    // stops the output there even if the 70 s dub has more sound left.
    const std::string length = std::to_string(double(plannedLengthUs(pieces)) / 1e6);
    const std::string out = (kData / "ffmpeg-remux.mp4").string();
    for (auto _ : state) {
        inChild(state, "remux/ffmpeg", [&] {
            // On success execlp replaces the child and never returns, so the false below is
            // reached only when ffmpeg could not be started. Passthrough keeps the retimed frames
            // as they are, without duplicating or dropping any to reach a constant rate.
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", video.c_str(), "-i", audio.c_str(),
                "-filter_complex", graph.c_str(), "-map", "[v]", "-map", "1:a", "-fps_mode", "passthrough", "-c:v",
                "libx264", "-crf", "20", "-preset", "veryfast", "-bf", "0", "-c:a", "aac", "-t", length.c_str(),
                "-movflags", "+faststart", out.c_str(), nullptr);
            return false;
        });
    }
}

void BM_PluginCompressAudio(benchmark::State &state)
{
    const fs::path video = clip();
    for (auto _ : state) {
        inChild(state, "compress/plugin", [&] {
            try {
                mediaOperations::compressAudio(video, kData / "plugin-speech.m4a");
                return true;
            } catch (const std::exception &error) {
                std::fprintf(stderr, "%s\n", error.what());
                return false;
            }
        });
    }
}

void BM_FfmpegCompressAudio(benchmark::State &state)
{
    const fs::path video = clip();
    const std::string out = (kData / "ffmpeg-speech.m4a").string();
    for (auto _ : state) {
        inChild(state, "compress/ffmpeg", [&] {
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", video.c_str(), "-vn", "-ac", "1",
                "-ar", "24000", "-c:a", "aac", "-b:a", "64k", out.c_str(), nullptr);
            return false;
        });
    }
}

// Manual time is needed because the work happens in a child, outside the parent's CPU time. The
// count is fixed at three runs, of which g_best keeps the fastest.
BENCHMARK(BM_PluginRemux)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegRemux)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PluginCompressAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegCompressAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char **argv)
{
    // Set before any fork, so the children that run the plug-in code inherit it.
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char *work : {"remux", "compress"}) {
        const auto plugin = g_best.find(std::string(work) + "/plugin");
        const auto ffmpeg = g_best.find(std::string(work) + "/ffmpeg");
        // A pair is compared only if both sides have a successful run; a benchmark filter can
        // leave one out.
        if (plugin == g_best.end() || ffmpeg == g_best.end())
            continue;
        std::printf("%-9s plug-in %.3f s, ffmpeg %.3f s, ratio %.2f (goal <= 1.20)\n", work, plugin->second,
            ffmpeg->second, plugin->second / ffmpeg->second);
    }
    return 0;
}
