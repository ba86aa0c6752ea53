// A restless reader's random walk through the running program, against a back end that answers a share of its
// requests with faults of delivery or of content. The walk runs in a process of its own, so that a crash or a
// sanitizer's report there is reported here with the seed, the walk's last steps and the window's picture.
// scripts/monkey runs it for longer.
#include "app/platform/files/asset_bundle.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/monkey_walk.h"
#include "tests/support/test_paths.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const char *const kMonkeyHomeVariable = "ZELMORA_MONKEY_HOME";
const char *const kMonkeySeedVariable = "ZELMORA_MONKEY_SEED";
const char *const kMonkeySecondsVariable = "ZELMORA_MONKEY_SECONDS";
const char *const kMonkeyShareVariable = "ZELMORA_MONKEY_FAULT_SHARE";
const char *const kMonkeyKindsVariable = "ZELMORA_MONKEY_FAULT_KINDS";
// The suite's walk: one fixed seed, about a minute.
constexpr quint64 kSuiteSeed = 20261218;
constexpr int kSuiteSeconds = 60;
constexpr double kDefaultFaultShare = 0.2;

quint64 monkeySeed()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable(kMonkeySeedVariable).toULongLong(&ok);
    return ok ? seed : kSuiteSeed;
}

// Faults of delivery and of content alike, unless the run names one kind.
StandInFaultKinds monkeyFaultKinds()
{
    const QString kinds = qEnvironmentVariable(kMonkeyKindsVariable);
    if (kinds == QLatin1String("transport"))
        return StandInFaultKinds::transport;
    if (kinds == QLatin1String("content"))
        return StandInFaultKinds::content;
    return StandInFaultKinds::both;
}

int monkeySeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariable(kMonkeySecondsVariable).toInt(&ok);
    return ok && seconds > 0 ? seconds : kSuiteSeconds;
}

// Each seed's log and picture in a folder of its own, so that walks with different seeds can run side by side.
QString monkeyFolder()
{
    return testPaths::build(QStringLiteral("monkey/%1").arg(monkeySeed()));
}

QStringList lastLines(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no action log at ") + path + u')'};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

// The part of the walk's output that says what went wrong: from the first report on, else its end.
QString failureReport(const QString &output)
{
    static const char *const markers[]
        = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "[monkey] FAILURE",
            "[monkey] the walk crashed", "[monkey] the UI thread", "[monkey] Qt fatal", "terminate called", "Failure"};
    qsizetype first = -1;
    for (const char *marker : markers) {
        const qsizetype at = output.indexOf(QLatin1String(marker));
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    if (first < 0)
        return output.right(4000);
    first = std::max<qsizetype>(0, output.lastIndexOf(u'\n', first));
    return output.mid(first, 20000);
}

// Without a sanitizer nothing says where a crash happened: the walk's process prints its stack itself.
void printStackAndDie(int signal)
{
    static const char heading[] = "[monkey] the walk crashed; its stack:\n";
    (void)!write(STDERR_FILENO, heading, sizeof heading - 1);
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void printStacksOnCrash()
{
#ifndef __SANITIZE_ADDRESS__
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, printStackAndDie);
#endif
}

} // namespace

TEST(Monkey, ARestlessReaderMeetsAMisbehavingServerWithoutAFault)
{
    const quint64 seed = monkeySeed();
    const int seconds = monkeySeconds();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir().mkpath(monkeyFolder()));
    QFile::remove(monkeyFolder() + QStringLiteral("/monkey-actions.log"));
    QFile::remove(monkeyFolder() + QStringLiteral("/monkey-window.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kMonkeyHomeVariable), home.path());
    environment.insert(QString::fromLatin1(kMonkeySeedVariable), QString::number(seed));
    environment.insert(QString::fromLatin1(kMonkeySecondsVariable), QString::number(seconds));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::printf("[monkey] seed %llu, %d s of walking\n", static_cast<unsigned long long>(seed), seconds);
    std::fflush(stdout);

    QProcess walk;
    walk.setProcessEnvironment(environment);
    // What the walk makes in the working folder (a file dialog's new folder, a core file) stays with its records.
    walk.setWorkingDirectory(monkeyFolder());
    walk.setProcessChannelMode(QProcess::MergedChannels);
    walk.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=MonkeyPhase.Walk")});
    // Start-up, sign-in and the closing of what the walk left open come on top of the walk.
    const bool finished = walk.waitForStarted() && walk.waitForFinished((seconds + 180) * 1000);
    if (!finished)
        walk.kill();
    walk.waitForFinished();
    if (finished && walk.exitStatus() == QProcess::NormalExit && walk.exitCode() == 0)
        return;
    const QString ending = !finished               ? QStringLiteral("did not end within %1 s").arg(seconds + 180)
        : walk.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                   : QStringLiteral("failed (exit code %1)").arg(walk.exitCode());
    const QString actions = monkeyFolder() + QStringLiteral("/monkey-actions.log");
    ADD_FAILURE() << "the walk with seed " << seed << " " << ending.toStdString() << "; replay it with scripts/monkey "
                  << (seconds + 59) / 60 << ' ' << seed << "\nits last " << MonkeyWalk::kRememberedActions
                  << " steps (all of them in " << actions.toStdString() << "):\n"
                  << lastLines(actions, MonkeyWalk::kRememberedActions).join(u'\n').toStdString() << "\nthe report:\n"
                  << failureReport(QString::fromUtf8(walk.readAll())).toStdString()
                  << "\nthe window: " << (monkeyFolder() + QStringLiteral("/monkey-window.png")).toStdString();
}

TEST(MonkeyPhase, Walk)
{
    if (!qEnvironmentVariableIsSet(kMonkeyHomeVariable))
        GTEST_SKIP() << "the walk of Monkey.*, which starts it";
    const quint64 seed = monkeySeed();
    bool shareSet = false;
    const double share = qEnvironmentVariable(kMonkeyShareVariable).toDouble(&shareSet);

    printStacksOnCrash();
    BackendStandIn backEnd;
    StandInCatalogue catalogue(AssetBundle::root());
    catalogue.addVoice(testPaths::build(QStringLiteral("test-models/tts_tiny.vspl")));
    catalogue.serve(backEnd);
    JourneyDriver journey(qEnvironmentVariable(kMonkeyHomeVariable), backEnd.port());
    journey.beginStep(QStringLiteral("the walk with seed %1").arg(seed));
    MonkeyWalk walk(journey, backEnd, seed, monkeyFolder());
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 90s));
    // Odd seeds walk as a signed-in reader, even ones as a guest; the server behaves until then.
    if (seed % 2 == 1 && !walk.signIn())
        std::printf("[monkey] the sign-in did not get through; the walk goes on as a guest\n");
    backEnd.misbehave(StandInMisbehaviour(shareSet ? share : kDefaultFaultShare, seed, monkeyFaultKinds()));
    const QStringList failures = walk.run(std::chrono::seconds(monkeySeconds()));
    for (const QString &failure : failures) {
        std::printf("[monkey] FAILURE: %s\n", qPrintable(failure));
        ADD_FAILURE() << failure.toStdString();
    }
    std::fflush(stdout);
}
