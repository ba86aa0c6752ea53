#pragma once

#include "tests/support/test_paths.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// What one run of zelmora-tool gave back.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built zelmora-tool with the arguments and an empty standard input; with an output file, its standard
// output goes there instead.
inline ToolRun runTool(const QStringList &args, const QString &outputFile = {})
{
    QProcess tool;
    if (!outputFile.isEmpty())
        tool.setStandardOutputFile(outputFile);
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")), args);
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30000));
    return ToolRun {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}
