// zelmora-tool merge-audio FILE...: the voice audio export bridge's merge of voice notes into one WAV file.
#include "host/ai_voice_audio_export_bridge.h"
#include "speech_channel_call.h"
#include "tool_command.h"

#include <cstdio>
#include <iostream>

namespace {
// Sends the given files in a single "mergeAudio" call to the export bridge over an in-process bus,
// waits, and prints the path, a tab and the seconds. The status is 2 without files, 1 when the
// bridge reports a failure and 0 otherwise.
const ToolCommand mergeAudioCommand("merge-audio", "merge-audio FILE...",
    "Joins audio or video files into one 16 kHz mono WAV file in the private temporary folder through the voice "
    "audio export bridge and prints its path and length in seconds.",
    {}, [](const std::vector<std::string> &args) {
        if (args.empty()) {
            std::cerr << "usage: zelmora-tool merge-audio FILE...\n";
            return 2;
        }
        BinaryMessenger bus;
        AiVoiceAudioExportBridge bridge(bus);
        MethodChannel channel(bus.peer(), AiVoiceAudioExportBridge::kChannelName);
        // The order of the command line is kept, and relative paths are passed on as typed.
        EncodableList paths(args.begin(), args.end());
        EncodableMap arguments;
        arguments.emplace("paths", std::move(paths));
        const MethodResponse response = callAndWait(channel, "mergeAudio", arguments);
        bus.shutdown();
        if (!response.isSuccess()) {
            std::cerr << "zelmora-tool merge-audio: " << describeFailure(response) << "\n";
            return 1;
        }
        // The response is held by value, so it can still be read after the shutdown. A missing
        // result prints as an empty path or 0.000; a length of 2.5 prints as 2.500.
        const std::string *path = response.value()["path"].getIf<std::string>();
        const double *duration = response.value()["duration"].getIf<double>();
        std::printf("%s\t%.3f\n", path ? path->c_str() : "", duration ? *duration : 0.0);
        return 0;
    });
} // namespace
