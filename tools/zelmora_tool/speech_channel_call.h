#pragma once

#include "engine/method_channel.h"

#include <string>

// Calls a method over a channel and runs the event loop until it is answered (the speech commands drive the
// host's bridges this way, as App does).
MethodResponse callAndWait(const MethodChannel &channel, const std::string &method, EncodableValue arguments = {});
// The message of an error answer, or a word for the other kinds, for the tool's error output.
std::string describeFailure(const MethodResponse &response);
// "prepare" arguments for a recognition archive: its absolute path and whole-file SHA-256.
EncodableMap recognitionModelArguments(const std::string &archive);
