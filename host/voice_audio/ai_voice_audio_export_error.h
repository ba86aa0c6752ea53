#pragma once

#include <stdexcept>
#include <string>

// A failure of the voice audio joiner: one ready Kazakh message, which the export bridge answers as it stands.
class AiVoiceAudioExportError : public std::runtime_error {
public:
    explicit AiVoiceAudioExportError(const std::string &message)
        : std::runtime_error(message)
    {
    }
    std::string message() const { return what(); }
};
