#pragma once

#include <filesystem>

// A media file's duration in seconds as its container states it, without decoding sound; 0 when the file cannot
// be opened or states no finite positive duration.
double mediaDurationSeconds(const std::filesystem::path &file);
