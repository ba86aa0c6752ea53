// libFuzzer target for the dubbing plug-in's reading of a media file the user picked: the first byte chooses the
// file's extension, the rest is written to the file, and the plug-in probes its duration and extracts its sound, as
// the dubbing page does before a job starts. FFmpeg runs in this process, as it does in the program's. Failures are
// the plug-in's media::Error only. Promises: a probed duration is positive; a failed extraction leaves no file
// behind, neither the target nor a part of it; a successful one leaves the target.
#include "plugins/zelmora_video_translate_plugin/native/media_handles.h"
#include "plugins/zelmora_video_translate_plugin/native/media_operations.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDir>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

namespace {

constexpr const char *kExtensions[] = {"mp4", "mkv", "webm", "mov", "avi", "m4a", "mp3", "wav", "ts", "flv", "ogg", ""};

QStringList leftovers()
{
    QStringList names = QDir(fuzz::scratchFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeIf([](const QString &name) { return name.startsWith(QStringLiteral("input")); });
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    av_log_set_level(AV_LOG_QUIET);
    // One core as FFmpeg counts them: its filter graphs and codecs then start no threads of their own for each
    // input, which would cost more than the reading itself.
    av_cpu_force_count(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char *extension = kExtensions[data[0] % std::size(kExtensions)];
    const std::string name = *extension ? std::string("input.") + extension : std::string("input");
    const std::filesystem::path file = fuzz::writeScratchFile(name.c_str(), data + 1, size - 1);
    try {
        const std::int64_t ms = mediaOperations::probeDurationMs(file.string());
        fuzz::check(ms > 0, "a probed duration is positive", QString::number(ms));
    } catch (const media::Error &) {
    }
    const std::string out = fuzz::scratchFolder().toStdString() + "/sound.m4a";
    try {
        mediaOperations::extractAudio(file.string(), out);
        fuzz::check(std::filesystem::exists(out), "an extraction leaves its file");
    } catch (const media::Error &) {
        const QStringList left = leftovers();
        fuzz::check(left.isEmpty(), "a failed extraction leaves nothing behind", left.join(u' '));
    }
    std::filesystem::remove(out);
    std::filesystem::remove(file);
    return 0;
}
