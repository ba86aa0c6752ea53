/*
 * Checks what the macOS installer works out as text: the bundle that encloses an executable, and
 * the bash script built from a set of program paths. The script is compared with a stored golden
 * file and handed to bash for a syntax check only, so no test here carries out an installation.
 */
#include "app/services/update/macos_update_installer.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Whether bash parses the script without running it.
bool bashParses(const QString &script)
{
    QProcess bash;
    bash.start(u"/bin/bash"_s, {u"-n"_s});
    bash.write(script.toUtf8());
    // With no script argument bash reads standard input, so it needs the end of file; without it
    // the unlimited wait below would not return.
    bash.closeWriteChannel();
    return bash.waitForFinished(-1) && bash.exitStatus() == QProcess::NormalExit && bash.exitCode() == 0;
}

} // namespace

TEST(MacosUpdateInstallerTest, ResolvesTheEnclosingBundle)
{
    // A nested bundle resolves to the innermost one, and "my.apps" must not match merely because
    // it contains ".app".
    const struct {
        const char *name;
        QString executable;
        std::optional<QString> bundle;
    } rows[] = {
        {"applications", u"/Applications/X.app/Contents/MacOS/X"_s, u"/Applications/X.app"_s},
        {"innermostBundle", u"/Users/a/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/Inner"_s,
            u"/Users/a/Outer.app/Contents/Helpers/Inner.app"_s},
        {"noBundle", u"/usr/local/bin/zelmora"_s, std::nullopt},
        {"appInsideAName", u"/opt/my.apps/bin/X"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MacosUpdateInstaller::resolveAppBundlePath(row.executable), row.bundle);
    }
}

TEST(MacosUpdateInstallerTest, ScriptMatchesTheGoldenFileAndParses)
{
    const QString script = MacosUpdateInstaller::installerScript(MacosUpdateInstaller::Programs());
    QFile golden(testPaths::testData(u"update/macos_update_script.sh"_s));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(script, QString::fromUtf8(golden.readAll()));
    EXPECT_TRUE(bashParses(script));
}

TEST(MacosUpdateInstallerTest, ProgramPathsWithShellCharactersStayOneWord)
{
    MacosUpdateInstaller::Programs programs;
    programs.hdiutil = u"/opt/it's $(x)/hdiutil"_s;
    const QString script = MacosUpdateInstaller::installerScript(programs);

    EXPECT_TRUE(bashParses(script));
    // Inside single quotes bash leaves $(x) alone; the quote in "it's" has to close the string,
    // add an escaped quote and reopen it.
    EXPECT_TRUE(script.contains(u"'/opt/it'\\''s $(x)/hdiutil' attach"_s));
}
