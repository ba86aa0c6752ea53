// A reader's journey through the running program: the host window with App inside, against the loopback back-end
// stand-in with its seeded catalogue. Each run of the program is a process of its own (this program started again
// with one phase), so quitting and starting again is a real restart over the same HOME.
#include "app/platform/asset_bundle.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/support/test_paths.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const char *const kHomeVariable = "ZELMORA_JOURNEY_HOME";
const char *const kPortVariable = "ZELMORA_JOURNEY_PORT";

int freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs one phase in a process of its own; its gtest output is shown when it fails.
void runPhase(const QString &phase, const QString &home, int port)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHomeVariable), home);
    environment.insert(QString::fromLatin1(kPortVariable), QString::number(port));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=JourneyPhase.") + phase});
    const bool finished = run.waitForStarted() && run.waitForFinished(100'000);
    if (!finished)
        run.kill();
    run.waitForFinished();
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        << "the " << phase.toStdString() << " run failed:\n"
        << output.right(12000).toStdString();
}

// A phase runs only when the journey starts it.
bool inJourney()
{
    return qEnvironmentVariableIsSet(kHomeVariable) && qEnvironmentVariableIsSet(kPortVariable);
}

QString journeyHome()
{
    return qEnvironmentVariable(kHomeVariable);
}

int journeyPort()
{
    return qEnvironmentVariableIntValue(kPortVariable);
}

} // namespace

TEST(Journey, AReaderGoesFromAFirstStartOfflineToARestartWithoutTheServer)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const int port = freeLoopbackPort();
    ASSERT_GT(port, 0);
    runPhase(QStringLiteral("FirstRun"), home.path(), port);
    if (testing::Test::HasFailure())
        return;
    runPhase(QStringLiteral("SecondRun"), home.path(), port);
}

TEST(JourneyPhase, FirstRun)
{
    if (!inJourney())
        GTEST_SKIP() << "a phase of the journey; Journey.* runs it";
    JourneyDriver journey(journeyHome(), journeyPort());
    const StandInCatalogue catalogue(AssetBundle::root());

    journey.beginStep(QStringLiteral("1. first start, no server: the home page shows the offline bundle"));
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 30s));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the offline bundle's books on the home page"),
        [&] { return !journey.visibleWithPrefix(QStringLiteral("home-book-zelmora-")).isEmpty(); }));
    journey.screenshot(QStringLiteral("step-1-offline-home.png"));
    std::printf("%s\n", qPrintable(journey.visibleNames().join(u' ')));
}

TEST(JourneyPhase, SecondRun)
{
    if (!inJourney())
        GTEST_SKIP() << "a phase of the journey; Journey.* runs it";
    JourneyDriver journey(journeyHome(), journeyPort());
    journey.beginStep(QStringLiteral("6. start again with the server gone"));
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 30s));
}
