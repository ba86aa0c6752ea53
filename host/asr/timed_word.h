#pragma once

#include <string>

// One recognised word with its place in the window, in seconds from the window's start.
struct TimedWord {
    std::string word;
    double startSec = 0;
    double endSec = 0;
    double confidence = 0; // 0 to 1
};
