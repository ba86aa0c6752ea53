#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QStringList files;
    QByteArray report;
};

// Starts the program offscreen with the report asked for and the quit option on, and waits for it to leave.
ProgramRun runProgram(const QString &reportName, const QStringList &extraEnvironment)
{
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZELMORA_QUIT_AFTER_REPORT"), QStringLiteral("1"));
    environment.insert(
        QStringLiteral("ZELMORA_STARTUP_SMOKE_REPORT"), reportName.isEmpty() ? QString() : dir.filePath(reportName));
    for (const QString &entry : extraEnvironment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(testPaths::build(QStringLiteral("bin/Zelmora")), {});
    ProgramRun run;
    if (!program.waitForStarted() || !program.waitForFinished(180000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "the program did not leave by itself";
        return run;
    }
    run.exitCode = program.exitCode();
    run.files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QFile report(dir.filePath(QStringLiteral("report.json")));
    if (report.open(QIODevice::ReadOnly))
        run.report = report.readAll();
    return run;
}

} // namespace

TEST(StartupSmoke, AFreshRunReportsTheHomeScreenAndLeaves)
{
    const ProgramRun run = runProgram(QStringLiteral("report.json"), {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.files, QStringList {QStringLiteral("report.json")});
    const QJsonObject report = QJsonDocument::fromJson(run.report).object();
    EXPECT_EQ(report.keys(), (QStringList {"buildNumber", "processId", "screen", "status", "version"}));
    EXPECT_EQ(report.value("status").toString(), "ready");
    EXPECT_EQ(report.value("screen").toString(), "home");
    EXPECT_GT(report.value("processId").toInteger(), 0);
    EXPECT_EQ(report.value("version").toString(), "1.0.0");
    EXPECT_EQ(report.value("buildNumber").toString(), "1");
}

// A base URL that start-up refuses, or one that is no URL at all, stops start-up: the report says so at once, with
// the reason, rather than never coming.
TEST(StartupSmoke, ARefusedBaseUrlReportsTheFailureWithItsReason)
{
    const struct {
        const char *name;
        const char *setting;
        const char *reason;
    } rows[] = {
        {"local address", "ZELMORA_API_PRIMARY_BASE_URL=http://127.0.0.1:8080",
            "Release primary server must use an HTTPS domain."},
        {"not a URL", "ZELMORA_API_PRIMARY_BASE_URL=zelmora server",
            "Release primary server must use an HTTPS domain."},
        {"regional base not a URL", "ZELMORA_API_REGIONAL_HTTPS_BASE_URL=zelmora server",
            "Release server must use a public HTTP(S) address."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = runProgram(QStringLiteral("report.json"), {QString::fromUtf8(row.setting)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.files, QStringList {QStringLiteral("report.json")});
        const QJsonObject report = QJsonDocument::fromJson(run.report).object();
        EXPECT_EQ(report.value("status").toString(), "failed");
        EXPECT_EQ(report.value("error").toString(), row.reason);
    }
}

TEST(StartupSmoke, AnEmptyReportVariableWritesNothing)
{
    const ProgramRun run = runProgram(QString(), {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.files.isEmpty());
}
