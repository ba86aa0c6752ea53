#pragma once

#include <QByteArray>
#include <optional>
#include <string>

// A file given on the command line, or the shipped asset under its bundle key when none is given; none (with a
// message on standard error) when it cannot be read.
std::optional<QByteArray> readTranscriptTextFile(const char *command, const std::string &path, const char *assetKey);
