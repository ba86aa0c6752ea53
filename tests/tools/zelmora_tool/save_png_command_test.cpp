/*
 * Runs save-png with a temporary home folder and checks the message for a saved picture, then the
 * one for a picture that no folder could take. SetUp has to change the environment before the tool
 * starts, and TearDown puts the earlier values back so that later tests in this process do not see
 * the temporary folder.
 */
#include "tests/tools/zelmora_tool/tool_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tool saves into the HOME it is given, so the test points HOME at a folder of its own.
class SavePngCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        home = m_root.filePath(u"home"_s);
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        // The config folder can hold user-dirs.dirs, which may place Downloads elsewhere, so it is
        // moved away from the user's own as well.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8());
        png = m_root.filePath(u"in.png"_s);
        QFile file(png);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG fixture");
    }
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    QTemporaryDir m_root;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
    QString home;
    QString png;
};

TEST_F(SavePngCommandTest, PrintsWhereThePictureWentOrWhyItCouldNot)
{
    // The name tries to climb out of the folder and has no extension; it has to come out as
    // shot.png inside Downloads.
    const ToolRun saved = runTool({u"save-png"_s, png, u"../shot"_s});
    EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(
        QString::fromUtf8(saved.out), u"Сурет Downloads қалтасына сақталды\n"_s + home + u"/Downloads/shot.png\n"_s);

    // Every folder blocked by a file standing in its place.
    QDir(home + u"/Downloads"_s).removeRecursively();
    // Opening for writing creates an empty file, and a folder cannot be made where a file has that
    // name. Downloads had to be removed first because the save above left it as a folder.
    for (const QString &name : {u"Downloads"_s, u"downloads"_s, u"Desktop"_s, u"Documents"_s}) {
        QFile blocker(home + u'/' + name);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const ToolRun refused = runTool({u"save-png"_s, png, u"shot"_s});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.startsWith((home + u"/Downloads: "_s).toUtf8())) << refused.err.toStdString();
    // One reason for each of the four blocked folders, joined by " | ", makes three separators.
    EXPECT_EQ(refused.err.count(" | "), 3);

    EXPECT_EQ(runTool({u"save-png"_s, png}).exitCode, 2);
}

} // namespace
