#pragma once

#include <string>
#include <vector>

// What a transcription request brings besides its audio: the hot words whose written form the polishing keeps.
struct VospelSpeechContext {
    std::vector<std::string> hotwords;
};
