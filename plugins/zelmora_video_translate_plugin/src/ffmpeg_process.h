#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// How a child process ended, with what it wrote.
struct ProcessOutcome {
    bool started = false;
    // -1 after a crash.
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return started && exitCode == 0; }
};

// Runs the program directly with the argument list (no shell), in the program's environment, and collects its
// output; awaited without blocking the event loop.
QCoro::Task<ProcessOutcome> runCollectingOutput(QString program, QStringList arguments);
