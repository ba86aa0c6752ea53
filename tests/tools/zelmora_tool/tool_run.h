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

// The environment of a Kazakh desktop, whose decimal mark is a comma, whatever the suite's own locale: the figures
// the tool prints for scripts must not follow it.
inline QProcessEnvironment kazakhDesktop()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("kk_KZ.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("kk_KZ.UTF-8"));
    return environment;
}

// Runs the built zelmora-tool on a Kazakh desktop with the arguments and an empty standard input; with an output
// file, its standard output goes there instead.
inline ToolRun runTool(const QStringList &args, const QString &outputFile = {})
{
    QProcess tool;
    tool.setProcessEnvironment(kazakhDesktop());
    if (!outputFile.isEmpty())
        tool.setStandardOutputFile(outputFile);
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")), args);
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30000));
    return ToolRun {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}
