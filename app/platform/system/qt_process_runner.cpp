/*
 * Adapts runChildProcess to the ProcessRunner interface: a program that never started becomes an
 * exception, while a crash comes back as exit code -1.
 */
#include "app/platform/system/qt_process_runner.h"

#include "app/platform/system/child_process.h"

#include <stdexcept>

QCoro::Task<int> QtProcessRunner::run(QString program, QStringList arguments)
{
    const ProcessOutcome outcome = co_await runChildProcess(program, std::move(arguments), ProcessOutput::Discarded);
    if (!outcome.started)
        throw std::runtime_error("cannot start " + program.toStdString());
    co_return outcome.exitCode;
}
