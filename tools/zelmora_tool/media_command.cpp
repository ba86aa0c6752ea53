// zelmora-tool media probe|extract|trim|remux|compress ...: the video translation plug-in's channel, called
// in-process as App calls it, so a clip can be dubbed by hand.
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"
#include "speech_channel_call.h"
#include "tool_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

namespace {
// Turns one command line into one method call on the video translation plug-in and prints the
// answer. runMedia chooses the method name and fills the argument map from the action word and the
// exact argument count, then builds the bus, the plug-in and the channel and waits for the
// response. Arguments are parsed before the plug-in exists, so a bad timeline or number ends the
// command without a call. The exit status is 2 for a command line that fits no form, 1 for a
// failed call or an exception and 0 otherwise.
const char *const kMediaUsage = "usage: zelmora-tool media probe VIDEO\n"
                                "       zelmora-tool media extract VIDEO OUT.m4a\n"
                                "       zelmora-tool media trim VIDEO OUT.mp4 MAX_MS\n"
                                "       zelmora-tool media remux VIDEO DUB_AUDIO OUT.mp4 [TIMELINE.json]\n"
                                "       zelmora-tool media compress VIDEO OUT.m4a\n";

// Resolves a relative path against the working directory. The file need not exist, so the same
// call serves inputs and outputs still to be written.
std::string absoluteMediaPath(const std::string &path)
{
    return std::filesystem::absolute(path).string();
}

// A JSON list of {"sourceStartMs", "sourceEndMs", "outputStartMs", "outputEndMs"} objects, as the channel takes it.
EncodableValue mediaTimelineFrom(const std::string &file)
{
    std::ifstream in(file);
    // The last argument turns parse exceptions off. A missing file or broken JSON then gives a
    // discarded value, which is not an array, so both end in the throw below.
    const nlohmann::ordered_json root = nlohmann::ordered_json::parse(in, nullptr, false);
    EncodableList items;
    if (!root.is_array())
        throw std::runtime_error("the timeline is no JSON list: " + file);
    for (const auto &item : root) {
        EncodableMap segment;
        for (const auto &[key, value] : item.items()) {
            // Integers must be tested first because is_number() is true for them as well: 1500
            // goes out as a 64-bit integer, 1500.5 as a double. Booleans, nulls and nested values
            // are left out of the segment.
            if (value.is_number_integer())
                segment.emplace(key, value.get<std::int64_t>());
            else if (value.is_number())
                segment.emplace(key, value.get<double>());
            else if (value.is_string())
                segment.emplace(key, value.get<std::string>());
        }
        items.emplace_back(std::move(segment));
    }
    return items;
}

int runMedia(const std::vector<std::string> &args)
{
    // With no arguments the action is empty, matches no branch and ends at the usage text.
    const std::string action = args.empty() ? std::string() : args[0];
    EncodableMap arguments;
    std::string method;
    if (action == "probe" && args.size() == 2) {
        method = "probeDurationMs";
        arguments.emplace("videoPath", absoluteMediaPath(args[1]));
    } else if ((action == "extract" || action == "compress") && args.size() == 3) {
        method = action == "extract" ? "extractAudio" : "compressAudio";
        arguments.emplace("videoPath", absoluteMediaPath(args[1]));
        arguments.emplace("outPath", absoluteMediaPath(args[2]));
    } else if (action == "trim" && args.size() == 4) {
        method = "trimVideo";
        arguments.emplace("videoPath", absoluteMediaPath(args[1]));
        arguments.emplace("outPath", absoluteMediaPath(args[2]));
        // std::stoll throws on text with no leading number or one out of range; the catch in
        // mediaCommand turns that into a message and status 1.
        arguments.emplace("maxDurationMs", std::int64_t(std::stoll(args[3])));
    } else if (action == "remux" && (args.size() == 4 || args.size() == 5)) {
        method = "remux";
        arguments.emplace("videoPath", absoluteMediaPath(args[1]));
        arguments.emplace("audioPath", absoluteMediaPath(args[2]));
        arguments.emplace("outPath", absoluteMediaPath(args[3]));
        // Without TIMELINE.json the key is left out altogether, not sent as an empty list.
        if (args.size() == 5)
            arguments.emplace("timeline", mediaTimelineFrom(args[4]));
    } else {
        std::cerr << kMediaUsage;
        return 2;
    }
    BinaryMessenger bus;
    int status = 0;
    {
        // The inner block destroys the channel and then the plug-in before the bus is shut down,
        // so both go while the bus they were built on is still running.
        ZelmoraVideoTranslatePlugin plugin(bus);
        MethodChannel channel(bus.peer(), ZelmoraVideoTranslatePlugin::kChannelName);
        const MethodResponse response = callAndWait(channel, method, arguments);
        if (!response.isSuccess()) {
            std::cerr << "zelmora-tool media: " << describeFailure(response) << "\n";
            // The status is stored, not returned here, so that a failed call still reaches
            // bus.shutdown().
            status = 1;
        } else if (const auto *milliseconds = response.value().getIf<std::int64_t>()) {
            std::cout << *milliseconds << "\n";
        } else if (const auto *path = response.value().getIf<std::string>()) {
            std::cout << *path << "\n";
        }
    }
    bus.shutdown();
    return status;
}

const ToolCommand mediaCommand("media", "media probe|extract|trim|remux|compress ARGS...",
    "Calls the video translation plug-in in-process: a file's duration in ms, its sound as M4A, a trimmed H.264 "
    "copy, a video laid out along a dub's timeline (a JSON list of sourceStartMs/sourceEndMs/outputStartMs/"
    "outputEndMs objects) with the dubbed audio under it, or the sound compressed to mono 24 kHz AAC.",
    {}, [](const std::vector<std::string> &args) {
        try {
            return runMedia(args);
        } catch (const std::exception &error) {
            std::cerr << "zelmora-tool media: " << error.what() << "\n";
            return 1;
        }
    });
} // namespace
