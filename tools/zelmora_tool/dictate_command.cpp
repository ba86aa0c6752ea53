// zelmora-tool dictate --model ARCHIVE --wav FILE: a whole dictation through the recognition bridge, with the
// microphone's sound taken from a file.
#include "engine/audio/wav_file_recorder.h"
#include "host/ai_secretary_r4_bridge.h"
#include "speech_channel_call.h"
#include "tool_command.h"

#include <iostream>

namespace {
// Plays the part of the app: it sends the bridge the method calls of one dictation and waits for
// each answer before the next. Returns 0 after printing the text and 1 when a step fails.
int dictate(const std::string &model, const std::string &wav)
{
    BinaryMessenger bus;
    AiSecretaryR4Bridge::Dependencies dependencies;
    // The path is captured by value, and each call makes a new recorder that the bridge then owns.
    dependencies.makeRecorder = [wav] { return std::make_unique<WavFileRecorder>(wav); };
    AiSecretaryR4Bridge bridge(bus, std::move(dependencies));
    // The bridge sits on one end of the bus and this channel on its peer. The bus is declared
    // first, so it is destroyed after both.
    MethodChannel channel(bus.peer(), AiSecretaryR4Bridge::kChannelName);
    // The voice secretary's order: record, finish, prepare, stop (which transcribes and deletes the recording).
    for (const char *method : {"startRecording", "finishRecording"}) {
        const MethodResponse response = callAndWait(channel, method);
        if (!response.isSuccess()) {
            std::cerr << "zelmora-tool dictate: " << method << ": " << describeFailure(response) << "\n";
            return 1;
        }
    }
    const MethodResponse prepared = callAndWait(channel, "prepare", recognitionModelArguments(model));
    // A failed prepare is carried on as the result, so it shares the error path below with a
    // failed stop, and stopRecording isn't sent at all.
    const MethodResponse result = prepared.isSuccess() ? callAndWait(channel, "stopRecording") : prepared;
    if (!result.isSuccess()) {
        // The recording is already finished but hasn't been transcribed, so it is cancelled before
        // leaving. The answer is ignored, and the error printed is the one that led here.
        callAndWait(channel, "cancelRecording");
        std::cerr << "zelmora-tool dictate: " << describeFailure(result) << "\n";
        return 1;
    }
    // A null pointer means the answer held no string under "text"; an empty line is printed then.
    const std::string *text = result.value()["text"].getIf<std::string>();
    std::cout << (text ? *text : "") << "\n";
    bus.shutdown();
    return 0;
}

const ToolCommand dictateCommand("dictate", "dictate --model ARCHIVE --wav FILE",
    "Records a dictation through the recognition bridge with the sound of FILE in place of the microphone (the "
    "same WAV writer and level meter, at most 180 s), then transcribes it and prints the text.",
    {{"--model ARCHIVE", "the recognition model archive (.vspl)"}, {"--wav FILE", "the sound to record"}},
    [](const std::vector<std::string> &args) {
        std::string model;
        std::string wav;
        // Reads name and value in pairs. A lone last argument is never looked at here, but the
        // count check below rejects it.
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == "--model")
                model = args[i + 1];
            else if (args[i] == "--wav")
                wav = args[i + 1];
        }
        // With exactly four arguments and both values set, each option was given once: "--model a
        // --model b" leaves `wav` empty and ends in the usage text.
        if (model.empty() || wav.empty() || args.size() != 4) {
            std::cerr << "usage: zelmora-tool dictate --model ARCHIVE --wav FILE\n";
            return 2;
        }
        try {
            return dictate(model, wav);
        } catch (const std::exception &error) {
            std::cerr << "zelmora-tool dictate: " << error.what() << "\n";
            return 1;
        }
    });
} // namespace
