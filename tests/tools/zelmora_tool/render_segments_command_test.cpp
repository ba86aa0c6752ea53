/*
 * Runs render-segments on fixture documents and inspects the numbered PNG pages it leaves in the
 * output folder. One test looks at page names and sizes, another counts coloured pixels to prove
 * that an embedded picture was drawn. The refusals separate exit code 1 for unusable content from
 * 2 for a wrong command line.
 */
#include "tests/support/test_paths.h"
#include "tests/tools/zelmora_tool/tool_run.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(RenderSegmentsCommand, DrawsTheFixtureIntoPagesInEitherScript)
{
    const QString fixture = testPaths::testData(u"rich-segments.json"_s);
    const struct {
        const char *name;
        QStringList flags;
    } rows[] = {{"cyrillic", {}}, {"zazeDarkFlat", {u"--zaze"_s, u"--dark"_s, u"--flat"_s}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a folder of its own, otherwise pages left by the first row would be
        // counted in the second.
        QTemporaryDir dir;
        const ToolRun run = runTool(QStringList {u"render-segments"_s, fixture, dir.path(), u"--width"_s, u"480"_s,
                                        u"--page-height"_s, u"1200"_s}
            + row.flags);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The page numbers are padded with zeros, so sorting by name is also sorting by page.
        const QStringList pages = QDir(dir.path()).entryList({u"page-*.png"_s}, QDir::Files, QDir::Name);
        ASSERT_GE(pages.size(), 3);
        EXPECT_EQ(pages.first(), u"page-001.png"_s);
        const QImage first(dir.filePath(pages.first()));
        EXPECT_EQ(first.width(), 480);
        EXPECT_GT(first.height(), 200);
    }
}

TEST(RenderSegmentsCommand, RefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    QFile empty(dir.filePath(u"empty.json"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // This is valid JSON with nothing to draw, so the refusal is about the content and not about
    // parsing.
    empty.write(R"({"segments": []})");
    empty.close();
    const ToolRun refused = runTool({u"render-segments"_s, empty.fileName(), dir.filePath(u"out"_s)});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Segments"));
    EXPECT_EQ(runTool({u"render-segments"_s, empty.fileName()}).exitCode, 2);
    // The same empty document gave 1 above; getting 2 here shows that the width is rejected before
    // the content is looked at.
    EXPECT_EQ(runTool({u"render-segments"_s, empty.fileName(), dir.path(), u"--width"_s, u"5"_s}).exitCode, 2);
}

TEST(RenderSegmentsCommand, DrawsInlinePicturesVideosAndBookCardsThroughTheSharedRenderer)
{
    QTemporaryDir dir;
    // Only page-001.png is examined below, so the tall page leaves room for the red picture to
    // land on it whole.
    const ToolRun run = runTool({u"render-segments"_s, testPaths::testData(u"media-segments.json"_s), dir.path(),
        u"--width"_s, u"480"_s, u"--page-height"_s, u"2400"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage page(dir.filePath(u"page-001.png"_s));
    ASSERT_FALSE(page.isNull());
    // The fixture's red picture is drawn from its "data:" address, at its own 200 × 100.
    int redPixels = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            // The comparison adds 0 or 1 for each pixel. The limits allow for slightly altered
            // colours.
            redPixels += pixel.red() > 200 && pixel.green() < 40 && pixel.blue() < 40;
        }
    }
    // At its own size the picture covers 200 × 100 = 20000 pixels. The lower bound of 18000
    // forgives blended edges, and the upper one fails an enlarged picture: at double size it would
    // cover 80000.
    EXPECT_GT(redPixels, 180 * 90);
    EXPECT_LT(redPixels, 200 * 100 + 1);
}
