#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

class ChildWorld;

// One long write of the program, killed in its middle and made again by the next start on the same folders. Each
// step runs in a run of the program of its own (a child process of the test), on the same folders.
struct InterruptedWriteRow {
    const char *name;
    // Puts down, through the program, what is there before the write; none for a first write.
    std::function<void(ChildWorld &)> before;
    // Text of the path the write goes to: the run that is killed holds the first write to such a file.
    std::function<QByteArray(ChildWorld &)> heldPath;
    // The write, as the program makes it; the first run of it is killed.
    std::function<void(ChildWorld &)> write;
    // What the next start finds after the kill: what was there before whole, and nothing half-written taken as
    // whole.
    std::function<void(ChildWorld &)> afterKill;
    // What the write, made again, left.
    std::function<void(ChildWorld &)> afterWrite;
};

std::vector<InterruptedWriteRow> downloadRows();
std::vector<InterruptedWriteRow> exportRows();
std::vector<InterruptedWriteRow> storeRows();
