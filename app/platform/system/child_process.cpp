/*
 * Runs one program through QProcess and turns its signals into a single awaitable end. Either the
 * finished signal or a failed start completes the shared OneShotSignal, after which the outcome is
 * read from the process. The handlers hold their own references to the shared state.
 */
#include "app/platform/system/child_process.h"

#include "app/utils/async/one_shot_signal.h"

#include <QProcess>
#include <memory>

QCoro::Task<ProcessOutcome> runChildProcess(QString program, QStringList arguments, ProcessOutput output)
{
    // Deleted later: one of its own signal handlers may still be on the stack when the caller resumes.
    const std::shared_ptr<QProcess> process(new QProcess, [](QProcess *p) {
        p->disconnect();
        p->deleteLater();
    });
    if (output == ProcessOutput::Discarded) {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    process->setStandardInputFile(QProcess::nullDevice());
    auto ended = std::make_shared<OneShotSignal>();
    auto failedToStart = std::make_shared<bool>(false);
    QObject::connect(process.get(), &QProcess::finished, process.get(), [ended] { ended->complete(); });
    QObject::connect(
        process.get(), &QProcess::errorOccurred, process.get(), [ended, failedToStart](QProcess::ProcessError error) {
            // QProcess emits no finished signal when the start fails, so the wait must be ended
            // here. Other errors, such as a crash, are followed by finished and need nothing.
            if (error == QProcess::FailedToStart) {
                *failedToStart = true;
                ended->complete();
            }
        });
    process->start(program, arguments, QIODevice::ReadOnly);
    co_await ended->wait();
    ProcessOutcome outcome;
    // The default outcome already says it: started is false and the exit code is -1.
    if (*failedToStart)
        co_return outcome;
    outcome.started = true;
    // After a crash exitCode() means nothing, hence the fixed -1.
    outcome.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    if (output == ProcessOutput::Collected) {
        outcome.standardOutput = process->readAllStandardOutput();
        outcome.standardError = process->readAllStandardError();
    }
    co_return outcome;
}
