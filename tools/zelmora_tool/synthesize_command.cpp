// zelmora-tool synthesize: phonemize's output lines on standard input (symbol ids, a TAB, their codes), one WAV clip
// per line written by the synthesiser into a folder, with the model sessions on a chosen number of threads. Prints
// per line the clip's seconds and the seconds it took, and the totals, so that a voice's speed and output can be
// measured without a sound device.
#include "host/inference/zelmora_ort_run_control.h"
#include "host/tts/zelmora_tts_engine.h"
#include "tool_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Reads whole numbers separated by white space and stops at the first thing that is not one: "3 7
// x 9" gives 3 and 7, and an empty field gives an empty list.
std::vector<std::int64_t> numbers(const std::string &field)
{
    std::vector<std::int64_t> values;
    std::istringstream in(field);
    for (std::int64_t value = 0; in >> value;)
        values.push_back(value);
    return values;
}

// Returns 2 for a usage error, 1 when the archive does not load or a line fails, and 0 after the
// totals.
int runSynthesize(const std::vector<std::string> &args)
{
    std::string archive;
    std::filesystem::path out;
    std::int64_t voice = 0;
    float speed = 1.0f;
    int threads = 2;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const bool hasValue = i + 1 < args.size();
            if (args[i] == "--archive" && hasValue)
                archive = args[++i];
            else if (args[i] == "--voice" && hasValue)
                voice = std::stoll(args[++i]);
            else if (args[i] == "--speed" && hasValue)
                speed = std::stof(args[++i]);
            else if (args[i] == "--threads" && hasValue)
                threads = std::stoi(args[++i]);
            else if (out.empty() && !args[i].starts_with("--"))
                out = args[i];
            else
                throw std::invalid_argument(args[i]);
        }
    } catch (const std::exception &) {
        // An unknown argument and a number that does not parse both end here. Clearing the folder
        // makes the check below print the usage, so one message serves all the cases.
        out.clear();
    }
    if (archive.empty() || out.empty() || threads < 1) {
        std::cerr << "usage: zelmora-tool synthesize --archive PATH [--voice N] [--speed S] [--threads N] OUT_DIR\n";
        return 2;
    }
    // Optional so that the engine can be built inside the try block and used after it; the one
    // engine then serves every line, and loading is not part of the measured time.
    std::optional<ZelmoraTtsEngine> engine;
    try {
        engine.emplace(archive, std::nullopt, threads);
    } catch (const std::exception &error) {
        std::cerr << "synthesize: cannot load " << archive << ": " << error.what() << '\n';
        return 1;
    }
    // Made after the engine has loaded, so an archive that cannot be used leaves no empty folder
    // behind.
    std::filesystem::create_directories(out);
    double audioSeconds = 0;
    double workSeconds = 0;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        // A second TAB ends the codes and the rest is ignored: in "5 9", TAB, "1 0", TAB, "x" the
        // TABs are at 3 and 7, so three characters, "1 0", are taken. Without a second TAB, end is
        // npos and the huge length is cut by substr at the end of the line.
        const std::size_t end = line.find('\t', tab + 1);
        const std::vector<std::int64_t> tokens = numbers(line.substr(0, tab));
        const std::vector<std::int64_t> stress = numbers(line.substr(tab + 1, end - tab - 1));
        ZelmoraORTRunControl control;
        const auto start = std::chrono::steady_clock::now();
        try {
            const ZelmoraTtsEngine::Synthesis clip
                = engine->synthesizeWav(tokens, stress, voice, speed, std::nullopt, 42, control);
            // Read before the clip is written, so disk time does not count as synthesis. The
            // steady clock is not moved by changes of the system time.
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::ofstream(out / (std::to_string(number) + ".wav"), std::ios::binary)
                .write(reinterpret_cast<const char *>(clip.wav.data()), std::streamsize(clip.wav.size()));
            audioSeconds += clip.durationSec;
            workSeconds += took;
            std::printf("%d\t%.3f\t%.3f\n", number, clip.durationSec, took);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "synthesize: line %d: %s\n", number, error.what());
            // One failed line ends the run without totals; the clips of earlier lines stay in the
            // folder.
            return 1;
        }
    }
    // The factor is seconds spoken per second of work: 12 seconds of audio made in 3 print as
    // 4.00x. With no clips it prints 0.00 instead of dividing by zero.
    std::printf("total\t%.3f\t%.3f\t%.2fx real time\n", audioSeconds, workSeconds,
        workSeconds > 0 ? audioSeconds / workSeconds : 0.0);
    return 0;
}

const ToolCommand command("synthesize", "synthesize --archive PATH [--voice N] [--speed S] [--threads N] OUT_DIR",
    "phonemize's output lines on stdin, one WAV clip per line into OUT_DIR, with seconds spoken and seconds taken",
    {{"--archive PATH", "the synthesis model archive"}, {"--voice N", "the speaker index (default 0)"},
        {"--speed S", "the speaking rate, 0.5 to 2 (default 1)"},
        {"--threads N", "threads of each model session (default 2)"}},
    runSynthesize);

} // namespace
