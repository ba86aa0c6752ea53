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

// What becomes of a child's output: thrown away as it is written (a chatty program never fills a pipe), or kept
// for the outcome.
enum class ProcessOutput { Discarded, Collected };

// Runs the program directly with the argument list (no shell), in the program's working directory and environment,
// with no input; awaited without blocking the event loop.
QCoro::Task<ProcessOutcome> runChildProcess(QString program, QStringList arguments, ProcessOutput output);
