/*
 * Turns a channel's callback answers into blocking calls, and builds the model arguments and
 * failure text that the speech commands use around them.
 */
#include "speech_channel_call.h"

#include "host/archive/vspl_archive_reader.h"

#include <QEventLoop>
#include <filesystem>
#include <optional>

MethodResponse callAndWait(const MethodChannel &channel, const std::string &method, EncodableValue arguments)
{
    QEventLoop loop;
    std::optional<MethodResponse> answer;
    channel.invokeMethod(method, std::move(arguments), [&](const MethodResponse &response) {
        answer = response;
        loop.quit();
    });
    // An answer may arrive while invokeMethod is still running. Its quit then came before the loop
    // started and has no effect, so entering exec would wait forever.
    if (!answer)
        loop.exec();
    return *answer;
}

std::string describeFailure(const MethodResponse &response)
{
    if (response.isNotImplemented())
        return "not implemented";
    return response.error().code + ": " + response.error().message.value_or("");
}

EncodableMap recognitionModelArguments(const std::string &archive)
{
    const std::filesystem::path path = std::filesystem::absolute(archive);
    EncodableMap arguments;
    arguments.emplace("modelPath", path.string());
    arguments.emplace("expectedSha256", VsplArchiveReader::sha256File(path));
    return arguments;
}
