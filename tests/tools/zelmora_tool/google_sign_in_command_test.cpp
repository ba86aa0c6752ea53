#include "tests/tools/zelmora_tool/tool_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Without a client id the program hides Google sign-in; the tool says where to configure one instead of opening
// a browser that can only fail.
TEST(GoogleSignInCommand, WithoutAClientIdSaysWhatToConfigure)
{
    QTemporaryDir resources;
    const ToolRun run = runTool({u"google-sign-in"_s, u"--resources"_s, resources.path()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("no Google client ID is configured")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains((resources.path() + u"/Info.json"_s).toUtf8())) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("GIDClientID"));
    EXPECT_TRUE(run.err.contains("GoogleService-Info.json"));
    EXPECT_TRUE(run.out.isEmpty());
}

} // namespace
