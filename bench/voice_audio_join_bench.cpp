// The voice audio joiner against the ffmpeg program doing the same work: one AAC voice note (44.1 kHz stereo) of 1
// and of 60 minutes rewritten as one 16 kHz mono 16-bit WAV file. Each run is a child process, so its wall time
// and peak memory are its own. Goals: at most 1.2 times ffmpeg's time, and the same peak memory for 1 and 60
// minutes (the joiner streams in 64 KiB pieces).
#include "host/voice_audio/ai_voice_audio_batch.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const fs::path kData = fs::path(ZELMORA_BUILD_DIR) / "bench-data";

// The input of the given minutes, made once with ffmpeg and kept in the build tree: an MP4 (whose sample index
// libavformat holds whole, some 60 bytes a packet) or the same sound as raw ADTS, which has no index.
fs::path voiceNote(int minutes, bool adts)
{
    if (adts) {
        const fs::path mp4 = voiceNote(minutes, false);
        const fs::path raw = kData / ("voice-" + std::to_string(minutes) + "min.aac");
        const std::string command
            = "ffmpeg -nostdin -loglevel error -y -i '" + mp4.string() + "' -c:a copy '" + raw.string() + "'";
        if (!fs::exists(raw) && std::system(command.c_str()) != 0)
            return {};
        return raw;
    }
    const fs::path file = kData / ("voice-" + std::to_string(minutes) + "min.m4a");
    if (!fs::exists(file)) {
        fs::create_directories(kData);
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=220:sample_rate="
                                    "44100:duration="
            + std::to_string(minutes * 60) + " -ac 2 -c:a aac -b:a 64k '" + file.string() + ".tmp.m4a' && mv '"
            + file.string() + ".tmp.m4a' '" + file.string() + "'";
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return file;
}

struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs work in a child process and measures it from outside.
template<typename Work>
ChildRun inChild(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::map<std::string, ChildRun> g_best;

void record(benchmark::State &state, const std::string &name, const ChildRun &run)
{
    if (!run.ok) {
        state.SkipWithError("the run failed");
        return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["peak_MiB"] = run.peakMiB;
    ChildRun &best = g_best[name];
    if (best.seconds == 0 || run.seconds < best.seconds)
        best = run;
}

std::string name(const char *who, const benchmark::State &state)
{
    return std::string(who) + "/" + std::to_string(state.range(0)) + (state.range(1) == 1 ? "/adts" : "/mp4");
}

void BM_Joiner(benchmark::State &state)
{
    const fs::path input = voiceNote(int(state.range(0)), state.range(1) == 1);
    const fs::path out = kData / "joined";
    fs::create_directories(out);
    for (auto _ : state) {
        const ChildRun run = inChild([&] {
            try {
                fs::remove(AiVoiceAudioBatch::join({input}, 0, {}, out));
                return true;
            } catch (const std::exception &) {
                return false;
            }
        });
        record(state, name("joiner", state), run);
    }
}

void BM_FfmpegProgram(benchmark::State &state)
{
    const fs::path input = voiceNote(int(state.range(0)), state.range(1) == 1);
    const fs::path out = kData / "ffmpeg.wav";
    for (auto _ : state) {
        const ChildRun run = inChild([&] {
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", input.c_str(), "-vn", "-ac", "1",
                "-ar", "16000", "-c:a", "pcm_s16le", out.c_str(), nullptr);
            return false;
        });
        record(state, name("ffmpeg", state), run);
    }
    fs::remove(out);
}

BENCHMARK(BM_Joiner)->ArgsProduct({{1, 60}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegProgram)
    ->ArgsProduct({{1, 60}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char *kind : {"/mp4", "/adts"}) {
        for (const int minutes : {1, 60}) {
            const std::string key = std::to_string(minutes) + kind;
            const auto joiner = g_best.find("joiner/" + key);
            const auto ffmpeg = g_best.find("ffmpeg/" + key);
            if (joiner == g_best.end() || ffmpeg == g_best.end())
                continue;
            std::printf(
                "%-8s joiner %.3f s, ffmpeg %.3f s, ratio %.2f (goal <= 1.20); peak %.1f MiB, ffmpeg %.1f MiB\n",
                key.c_str(), joiner->second.seconds, ffmpeg->second.seconds,
                joiner->second.seconds / ffmpeg->second.seconds, joiner->second.peakMiB, ffmpeg->second.peakMiB);
        }
    }
    return 0;
}
