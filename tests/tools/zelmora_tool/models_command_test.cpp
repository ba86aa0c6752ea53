/*
 * Fills a temporary support folder with a pointer record and a rejected digest, then checks that
 * the models command prints both beside their file names. Only ai_secretary_models is created, so
 * the listing of zelmora_tts_models has nothing to show and the output has to say "(missing)".
 */
#include "tests/support/test_paths.h"
#include "tests/tools/zelmora_tool/tool_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ModelsCommand, PrintsBothFoldersPointerRecordsAndRejectedDigests)
{
    QTemporaryDir support;
    QDir(support.path()).mkpath(u"ai_secretary_models"_s);
    QFile active(support.filePath(u"ai_secretary_models/active.json"_s));
    ASSERT_TRUE(active.open(QIODevice::WriteOnly));
    active.write("{\"model\":{\"id\":\"1111\"},\"revision\":2}\n");
    active.close();
    QFile rejected(support.filePath(u"ai_secretary_models/rejected-sha256"_s));
    ASSERT_TRUE(rejected.open(QIODevice::WriteOnly));
    // Sixty-four characters is the length of a SHA-256 in hex. No line break follows, so the
    // digest has to be read without one.
    rejected.write(QByteArray(64, 'a'));
    rejected.close();

    const ToolRun run = runTool({u"models"_s, u"--support"_s, support.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    EXPECT_TRUE(out.contains(u"  active.json: {\"model\":{\"id\":\"1111\"},\"revision\":2}\n"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"  rejected-sha256: "_s + QString(64, u'a'))) << out.toStdString();
    EXPECT_TRUE(out.contains(u"zelmora_tts_models: "_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"(missing)"_s));
    EXPECT_EQ(runTool({u"models"_s, u"--bogus"_s}).exitCode, 2);
}
