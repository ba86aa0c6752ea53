#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// Runs an outside program with an argument list, never through a shell, and answers its exit code once it ended.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // The exit code (-1 for a crash); throws std::runtime_error when the program cannot be started.
    virtual QCoro::Task<int> run(QString program, QStringList arguments) = 0;
};
