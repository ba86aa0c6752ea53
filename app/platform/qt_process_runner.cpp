/*
 * Runs a program with its standard streams on the null device and suspends the caller until it
 * ends. A normal end and a failed start complete the same signal, and a shared flag tells them
 * apart afterwards. The result is the exit code, or -1 after a crash.
 */
#include "app/platform/qt_process_runner.h"

#include "app/utils/async/one_shot_signal.h"

#include <QProcess>
#include <memory>
#include <stdexcept>

QCoro::Task<int> QtProcessRunner::run(QString program, QStringList arguments)
{
    // Deleted later: a signal handler of its own may still be on the stack when the caller resumes.
    const std::shared_ptr<QProcess> process(new QProcess, [](QProcess *p) {
        p->disconnect();
        p->deleteLater();
    });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    auto ended = std::make_shared<OneShotSignal>();
    auto failedToStart = std::make_shared<bool>(false);
    QObject::connect(process.get(), &QProcess::finished, process.get(), [ended] { ended->complete(); });
    QObject::connect(
        process.get(), &QProcess::errorOccurred, process.get(), [ended, failedToStart](QProcess::ProcessError error) {
            // Only a failed start ends the wait here, because finished() never follows it; after a
            // crash finished() still comes.
            if (error == QProcess::FailedToStart) {
                *failedToStart = true;
                ended->complete();
            }
        });
    process->start(program, arguments, QIODevice::ReadOnly);
    co_await ended->wait();
    if (*failedToStart)
        throw std::runtime_error("cannot start " + program.toStdString());
    co_return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}
