/*
 * Runs a program to its end without blocking the thread and collects its output. A normal end and
 * a failed start complete the same one-shot signal, which the coroutine awaits.
 */
#include "plugins/zelmora_video_translate_plugin/src/ffmpeg_process.h"

#include "app/utils/async/one_shot_signal.h"

#include <QProcess>
#include <memory>

QCoro::Task<ProcessOutcome> runCollectingOutput(QString program, QStringList arguments)
{
    // Deleted later: one of its own signal handlers may still be on the stack when the caller resumes.
    const std::shared_ptr<QProcess> process(new QProcess, [](QProcess *p) {
        p->disconnect();
        p->deleteLater();
    });
    // A child that reads its input meets the end of file at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    auto ended = std::make_shared<OneShotSignal>();
    auto failedToStart = std::make_shared<bool>(false);
    QObject::connect(process.get(), &QProcess::finished, process.get(), [ended] { ended->complete(); });
    QObject::connect(
        process.get(), &QProcess::errorOccurred, process.get(), [ended, failedToStart](QProcess::ProcessError error) {
            // Other errors, such as a crash, are followed by finished, which completes the signal.
            if (error == QProcess::FailedToStart) {
                *failedToStart = true;
                ended->complete();
            }
        });
    process->start(program, arguments, QIODevice::ReadOnly);
    co_await ended->wait();
    ProcessOutcome outcome;
    if (*failedToStart)
        co_return outcome;
    outcome.started = true;
    // After a crash exitCode() has no meaning, so -1 stands for it.
    outcome.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    outcome.standardOutput = process->readAllStandardOutput();
    outcome.standardError = process->readAllStandardError();
    co_return outcome;
}
