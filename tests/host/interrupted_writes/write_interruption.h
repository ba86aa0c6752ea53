#pragma once

#include <QByteArray>

// Stops this process in the middle of a write, as a kill finds a program: once armed, the first write to a regular
// file whose path holds the given text puts down half of its bytes, prints kAnnouncement and the file's path on
// standard output, and then holds that thread for ever, so that the test killing the process knows the write is
// under way. Every later write to such a file holds as well. The program's own code is not touched: the test
// program defines write(), pwrite(), copy_file_range() and sendfile() itself, ahead of the C library, and passes
// every other call on.
namespace writeInterruption {

inline constexpr const char *kAnnouncement = "[interrupted-write] holding a write to ";

void arm(QByteArray pathPart);

} // namespace writeInterruption
