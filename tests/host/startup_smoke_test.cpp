#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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

namespace {

// The environment of a person's first start in a home of its own.
QStringList homeEnvironment(const QString &home)
{
    return {u"HOME="_s + home, u"XDG_CONFIG_HOME="_s + home + u"/.config"_s,
        u"XDG_DATA_HOME="_s + home + u"/.local/share"_s, u"XDG_CACHE_HOME="_s + home + u"/.cache"_s};
}

// Every file under the folder, relative to it, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << QDir(folder).relativeFilePath(walk.next());
    files.sort();
    return files;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Fixed fault: a fresh start wrote the local box store and its lock into the person's Documents; the program's
// own files live in its own data folder.
TEST(StartupSmoke, AFreshStartWritesNothingIntoThePersonsDocuments)
{
    QTemporaryDir home;
    const ProgramRun run = runProgram(u"report.json"_s, homeEnvironment(home.path()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(filesUnder(home.filePath(u"Documents"_s)), QStringList {});
    EXPECT_TRUE(QFile::exists(home.filePath(u".local/share/Zelmora/documents/local_store_v1.box"_s)));
}

// What an earlier version left in the person's Documents moves to the program's own folder on the first start;
// the dubbed video, made for the person, stays.
TEST(StartupSmoke, AnEarlierVersionsFilesInThePersonsDocumentsMoveOnTheFirstStart)
{
    QTemporaryDir home;
    const QString documents = home.filePath(u"Documents"_s);
    writeFile(documents + u"/local_store_v1.box"_s, "box");
    writeFile(documents + u"/local_store_v1.lock"_s, "");
    writeFile(documents + u"/app_cache.box.json"_s, R"({"flutter.kept":"Сәлем"})");
    writeFile(documents + u"/VideoDub/tasks/job_a/segments.json"_s, "[]");
    writeFile(documents + u"/VideoDub/dubbed_a.mp4"_s, "dubbed");
    const ProgramRun run = runProgram(u"report.json"_s, homeEnvironment(home.path()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(filesUnder(documents), QStringList {u"VideoDub/dubbed_a.mp4"_s});
    const QString program = home.filePath(u".local/share/Zelmora/documents"_s);
    EXPECT_EQ(filesUnder(program),
        (QStringList {u"VideoDub/tasks/job_a/segments.json"_s, u"app_cache.box.json"_s, u"local_store_v1.box"_s,
            u"local_store_v1.lock"_s}));
    QFile cache(program + u"/app_cache.box.json"_s);
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), R"({"flutter.kept":"Сәлем"})");
}
