// The program killed (SIGKILL) in the middle of each of its long writes, and started again on the same folders:
// what was there before is whole, nothing half-written is taken as whole, and the write made again succeeds. Each
// run of the program is a child process of this test (this program again, with one run of one write), so a kill
// and a restart are real; the child holds the write half done until it is killed (write_interruption.h).
#include "tests/host/interrupted_writes/child_world.h"
#include "tests/host/interrupted_writes/interrupted_write_rows.h"
#include "tests/host/interrupted_writes/write_interruption.h"
#include "tests/support/program_world.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char *const kRowVariable = "ZELMORA_INTERRUPTED_WRITE_ROW";
const char *const kStepVariable = "ZELMORA_INTERRUPTED_WRITE_STEP";
const char *const kHomeVariable = "ZELMORA_INTERRUPTED_WRITE_HOME";
const char *const kPortVariable = "ZELMORA_INTERRUPTED_WRITE_PORT";

constexpr int kRunLimitMs = 120000;

const std::vector<InterruptedWriteRow> &rows()
{
    static const std::vector<InterruptedWriteRow> all = [] {
        std::vector<InterruptedWriteRow> gathered;
        for (std::vector<InterruptedWriteRow> part : {downloadRows(), exportRows(), storeRows()})
            gathered.insert(gathered.end(), part.begin(), part.end());
        return gathered;
    }();
    return all;
}

const InterruptedWriteRow *findRow(const QByteArray &name)
{
    const auto found = std::find_if(rows().begin(), rows().end(), [&](const auto &row) { return name == row.name; });
    return found == rows().end() ? nullptr : &*found;
}

std::vector<std::string> rowNames()
{
    std::vector<std::string> names;
    for (const InterruptedWriteRow &row : rows())
        names.emplace_back(row.name);
    return names;
}

struct ChildRun {
    bool finished = false;
    bool held = false;
    // The announcement of the write that was held.
    QString heldWrite;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QString output;

    bool passed() const { return finished && status == QProcess::NormalExit && exitCode == 0; }
};

// Runs one step of the row in a child of its own; a "killed" step is killed with its whole process group (the
// tools it started too) once it holds its write.
ChildRun runStep(const std::string &row, const char *step, const QString &home, int port)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRowVariable), QString::fromStdString(row));
    environment.insert(QString::fromLatin1(kStepVariable), QString::fromLatin1(step));
    environment.insert(QString::fromLatin1(kHomeVariable), home);
    environment.insert(QString::fromLatin1(kPortVariable), QString::number(port));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InterruptedWriteChild.*")});
    ChildRun run;
    if (!child.waitForStarted())
        return run;
    const bool killing = std::string_view(step) == "killed";
    QByteArray output;
    const QDeadlineTimer deadline(kRunLimitMs);
    while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        child.waitForReadyRead(100);
        output += child.readAll();
        const qsizetype announced = output.indexOf(writeInterruption::kAnnouncement);
        if (killing && !run.held && announced >= 0 && output.indexOf('\n', announced) > announced) {
            run.held = true;
            run.heldWrite = QString::fromUtf8(output.mid(announced, output.indexOf('\n', announced) - announced));
            ::kill(-pid_t(child.processId()), SIGKILL);
        }
    }
    run.finished = child.state() == QProcess::NotRunning;
    if (!run.finished)
        ::kill(-pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    output += child.readAll();
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(output);
    return run;
}

std::string lastLines(const QString &output)
{
    return output.right(8000).toStdString();
}

class InterruptedWrite : public testing::TestWithParam<std::string> { };

} // namespace

TEST_P(InterruptedWrite, LeavesTheOldFilesWholeAndIsMadeAgainByTheNextStart)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const int port = programWorld::freeLoopbackPort();
    ASSERT_GT(port, 0);
    const InterruptedWriteRow *row = findRow(QByteArray::fromStdString(GetParam()));
    ASSERT_TRUE(row);
    if (row->before) {
        const ChildRun before = runStep(GetParam(), "before", home.path(), port);
        ASSERT_TRUE(before.passed()) << "the run before the write failed:\n" << lastLines(before.output);
    }
    const ChildRun killed = runStep(GetParam(), "killed", home.path(), port);
    ASSERT_TRUE(killed.held) << "the write ended without being held half done:\n" << lastLines(killed.output);
    ASSERT_TRUE(killed.finished && killed.status == QProcess::CrashExit) << lastLines(killed.output);
    SCOPED_TRACE(killed.heldWrite.toStdString());
    const ChildRun again = runStep(GetParam(), "again", home.path(), port);
    EXPECT_TRUE(again.passed()) << "the next start:\n" << lastLines(again.output);
}

INSTANTIATE_TEST_SUITE_P(Writes, InterruptedWrite, testing::ValuesIn(rowNames()),
    [](const testing::TestParamInfo<std::string> &info) { return info.param; });

// One step of one row, when a test above starts this program for it.
TEST(InterruptedWriteChild, RunsOneStep)
{
    const QByteArray rowName = qgetenv(kRowVariable);
    if (rowName.isEmpty())
        GTEST_SKIP() << "a step of a row; InterruptedWrite.* runs it";
    const InterruptedWriteRow *row = findRow(rowName);
    ASSERT_TRUE(row) << rowName.toStdString();
    const QByteArray step = qgetenv(kStepVariable);
    ChildWorld world(qEnvironmentVariable(kHomeVariable), qEnvironmentVariableIntValue(kPortVariable));
    if (step == "before") {
        row->before(world);
    } else if (step == "killed") {
        world.setKilledRun();
        writeInterruption::arm(row->heldPath(world));
        row->write(world);
        ADD_FAILURE() << "the write ended";
    } else {
        ASSERT_EQ(step, "again");
        {
            SCOPED_TRACE("after the kill");
            row->afterKill(world);
        }
        row->write(world);
        SCOPED_TRACE("after the write made again");
        row->afterWrite(world);
    }
}
