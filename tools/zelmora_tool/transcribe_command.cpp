// zelmora-tool transcribe --model ARCHIVE FILE...: the recognition bridge's transcription of audio or video files.
#include "host/ai_secretary_r4_bridge.h"
#include "speech_channel_call.h"
#include "tool_command.h"

#include <iostream>

namespace {
// The run function is written in place. It returns 2 for missing arguments, 1 when preparing or
// transcribing fails, and 0 once the text is printed.
const ToolCommand transcribeCommand("transcribe", "transcribe --model ARCHIVE FILE...",
    "Transcribes audio or video files through the recognition bridge, as the voice secretary does, and prints "
    "the text (several files: one batch, joined).",
    {{"--model ARCHIVE", "the recognition model archive (.vspl)"}}, [](const std::vector<std::string> &args) {
        std::string model;
        EncodableList files;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--model" && i + 1 < args.size())
                model = args[++i];
            else
                files.emplace_back(args[i]);
        }
        if (model.empty() || files.empty()) {
            std::cerr << "usage: zelmora-tool transcribe --model ARCHIVE FILE...\n";
            return 2;
        }
        // The bridge sits on one end of the bus and the channel calls from its peer, so requests
        // travel as messages and no bridge method is called directly. Both use the bus, so it is
        // declared first and destroyed last.
        BinaryMessenger bus;
        AiSecretaryR4Bridge bridge(bus);
        MethodChannel channel(bus.peer(), AiSecretaryR4Bridge::kChannelName);
        try {
            // The model has to be prepared before a transcription is asked for. The try block also
            // covers building the arguments, which reads the whole archive for its hash.
            const MethodResponse prepared = callAndWait(channel, "prepare", recognitionModelArguments(model));
            if (!prepared.isSuccess()) {
                std::cerr << "zelmora-tool transcribe: " << describeFailure(prepared) << "\n";
                return 1;
            }
        } catch (const std::exception &error) {
            std::cerr << "zelmora-tool transcribe: " << error.what() << "\n";
            return 1;
        }
        EncodableMap arguments;
        MethodResponse response;
        // One file and several use different methods and argument names: a single value under
        // "path", or the whole list under "paths".
        if (files.size() == 1) {
            arguments.emplace("path", files.front());
            response = callAndWait(channel, "transcribeFile", arguments);
        } else {
            arguments.emplace("paths", files);
            response = callAndWait(channel, "transcribeFiles", arguments);
        }
        if (!response.isSuccess()) {
            std::cerr << "zelmora-tool transcribe: " << describeFailure(response) << "\n";
            return 1;
        }
        // The pointer is null when the answer holds no string under "text"; an empty line is
        // printed then.
        const std::string *text = response.value()["text"].getIf<std::string>();
        std::cout << (text ? *text : "") << "\n";
        bus.shutdown();
        return 0;
    });
} // namespace
