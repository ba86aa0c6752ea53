#pragma once

#include <filesystem>
#include <iosfwd>

// Prints an archive's header and entries, reading and verifying every entry's digest with the reader of the
// archive's kind. Answers 0 when all match; otherwise prints the reader's message to err and answers 1.
int printVsplArchiveInfo(const std::filesystem::path &file, std::ostream &out, std::ostream &err);
