/*
 * Runs the current test binary again with a gtest filter for one phase, under a temporary home and
 * the offscreen Qt platform, and turns the way the child ends into one expectation in the parent.
 * The child's merged output is saved whole, then filtered down to step and failure lines for the
 * message.
 */
#include "tests/host/journey/phase_process.h"

#include "tests/host/journey/journey_driver.h"
#include "tests/support/null_sound_server.h"
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

void runPhaseProcess(const QString &phase, const char *homeVariable, const QString &logName, bool withSound)
{
    // Declared before the sound server and the child process, so it is destroyed after them and
    // the folders outlast both.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(homeVariable), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::optional<NullSoundServer> sound;
    if (withSound) {
        sound.emplace(root.filePath(QStringLiteral("sound")));
        ASSERT_TRUE(!sound->installed() || !sound->address().isEmpty())
            << "the sound server did not start: " << sound->failure().toStdString();
        if (!sound->address().isEmpty())
            environment.insert(QStringLiteral("PULSE_SERVER"), sound->address());
    }
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + phase});
    // 420,000 ms is seven minutes, stretched by the driver's pace factor.
    const int limit = 420'000 * JourneyDriver::kPaceFactor;
    const bool finished = run.waitForStarted() && run.waitForFinished(limit);
    if (!finished)
        run.kill();
    // After a kill this waits for the child to end, so that the output read next is complete.
    run.waitForFinished();
    // The steps and the failures, without the program's own log lines; all of it in the build folder.
    const QByteArray output = run.readAll();
    QFile log(testPaths::build(logName + QStringLiteral(".log")));
    if (log.open(QIODevice::WriteOnly))
        log.write(output);
    QStringList report;
    bool inFailure = false;
    for (const QString &line : QString::fromUtf8(output).split(u'\n')) {
        // A line such as "x.cpp:12: Failure" opens a failure block and is reported itself; the
        // lines after it follow until one begins with '[', as gtest's result markers and the step
        // lines do.
        if (line.contains(QLatin1String(": Failure")))
            inFailure = true;
        else if (line.startsWith(u'['))
            inFailure = false;
        if (inFailure || line.startsWith(QLatin1String("[hostile]")) || line.startsWith(QLatin1String("[journey]"))
            || line.startsWith(QLatin1String("ERROR")))
            report.append(line);
    }
    EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        << phase.toStdString() << (finished ? " failed" : " did not finish in time") << ":\n"
        << report.join(u'\n').right(20000).toStdString() << "\n(all of it in " << log.fileName().toStdString() << ')';
}
