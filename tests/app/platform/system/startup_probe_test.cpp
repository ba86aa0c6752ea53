/*
 * Checks the start-up report, a small JSON file that tells whether the program reached its home
 * screen. A probe is given the file's path, may be told of failures, and writes at most one
 * report, so the order of calls decides its status: a failure counts only if it comes before the
 * report. Each test uses a temporary folder and compares the file's exact text.
 */
#include "app/platform/system/startup_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const StartupProbe::PackageInfo kPackage {QStringLiteral("1.4.2"), QStringLiteral("37")};

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so a leftover temporary file with a dot name would be noticed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which match none of the expected reports.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(StartupProbe, WritesOneReadyReportAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.json"));
    StartupProbe probe(path);
    EXPECT_TRUE(probe.reportHomeFrame(kPackage, 4242));
    EXPECT_EQ(filesIn(dir.path()), QStringList {QStringLiteral("report.json")});
    EXPECT_EQ(
        readAll(path), R"({"status":"ready","screen":"home","processId":4242,"version":"1.4.2","buildNumber":"37"})");
}

TEST(StartupProbe, AFailureBeforeTheReportMakesItFailedAndLaterOnesChangeNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.json"));
    StartupProbe probe(path);
    probe.recordFailure();
    EXPECT_TRUE(probe.reportHomeFrame(kPackage, 7));
    probe.recordFailure();
    EXPECT_FALSE(probe.reportHomeFrame(kPackage, 8)); // at most one report per run
    // Process 7 comes from the first call; an 8 here would mean the second had overwritten it.
    EXPECT_EQ(
        readAll(path), R"({"status":"failed","screen":"home","processId":7,"version":"1.4.2","buildNumber":"37"})");
}

TEST(StartupProbe, WithoutAPathNothingIsWrittenAndFailuresAreNotRecorded)
{
    struct Row {
        const char *name;
        std::optional<QString> path;
        // An unset path ignores failures altogether, while an empty one still remembers them;
        // neither writes a file.
        bool failureRecorded;
    };
    const Row rows[] = {
        {"unset", std::nullopt, false},
        {"empty", QString(), true},
    };
    for (const Row &row : rows) {
        QTemporaryDir dir;
        // A file written under a relative name would land in this folder and be seen below.
        QDir::setCurrent(dir.path());
        StartupProbe probe(row.path);
        probe.recordFailure();
        EXPECT_EQ(probe.hasFailed(), row.failureRecorded) << row.name;
        EXPECT_FALSE(probe.reportHomeFrame(kPackage, 1)) << row.name;
        EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << row.name;
    }
    // The temporary folders are deleted by now, so the process is moved to one that exists.
    QDir::setCurrent(QDir::homePath());
}

TEST(StartupProbe, AReportThatCannotBeWrittenIsMissingAndNotRetried)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/report.json"));
    StartupProbe probe(path);
    EXPECT_FALSE(probe.reportHomeFrame(kPackage, 1));
    // With the folder in place a second attempt could succeed, so the false below shows that the
    // failed one used up the only report.
    QDir().mkpath(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(probe.reportHomeFrame(kPackage, 1));
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// A start-up that stops before the home screen reports at once, with its reason, instead of never.
TEST(StartupProbe, AStartupFailureIsReportedAtOnceWithItsReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.json"));
    StartupProbe probe(path);
    EXPECT_TRUE(
        probe.reportStartupFailure(QStringLiteral("Release server must use a public HTTP(S) address."), kPackage, 9));
    EXPECT_TRUE(probe.hasFailed());
    EXPECT_FALSE(probe.reportHomeFrame(kPackage, 9)); // still one report per run
    EXPECT_EQ(filesIn(dir.path()), QStringList {QStringLiteral("report.json")});
    EXPECT_EQ(readAll(path),
        R"({"status":"failed","screen":"home","processId":9,"version":"1.4.2","buildNumber":"37",)"
        R"("error":"Release server must use a public HTTP(S) address."})");
}
