/*
 * Runs the built tool's render-html command as a separate process and judges it by its exit code
 * and the picture it writes. The drawing test proves that styled content arrived by looking for
 * exact pixel colours. The other test separates exit code 2 for a wrong command line from 1 for an
 * input that cannot be read.
 */
#include "tests/support/test_paths.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

int runRenderHtml(const QStringList &args)
{
    QProcess tool;
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")), QStringList {u"render-html"_s} + args);
    EXPECT_TRUE(tool.waitForFinished(60000));
    return tool.exitCode();
}

// Looks for an exact match, alpha included, so an opaque colour has to be given with a leading FF.
// Blended edges of letters do not count: at least one pixel must carry the pure colour.
bool hasColour(const QImage &image, QRgb wanted)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == wanted)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(RenderHtmlCommand, DrawsTheFragmentAtTheGivenWidth)
{
    QTemporaryDir dir;
    QFile html(dir.filePath(u"in.html"_s));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write(u"<h1>Қазақ тілі</h1><p>ٵ ٶ ٷ ٸ <mark>белгі</mark></p>"_s.toUtf8());
    html.close();
    const QString png = dir.filePath(u"out.png"_s);
    ASSERT_EQ(runRenderHtml({html.fileName(), png, u"--width"_s, u"300"_s}), 0);
    const QImage image(png);
    EXPECT_EQ(image.width(), 600); // drawn at twice the resolution
    EXPECT_TRUE(hasColour(image, 0xFF1976D2)); // the heading's ink
    EXPECT_TRUE(hasColour(image, 0xFFFFF9C4)); // the marked word's background
}

TEST(RenderHtmlCommand, RefusesMissingOrUnknownArguments)
{
    // None of these files is created here, so exit code 2 shows that the arguments are judged
    // before the input is opened.
    EXPECT_EQ(runRenderHtml({u"only-one.html"_s}), 2);
    EXPECT_EQ(runRenderHtml({u"a.html"_s, u"b.png"_s, u"--colour"_s}), 2);
    EXPECT_EQ(runRenderHtml({u"a.html"_s, u"b.png"_s, u"--width"_s, u"wide"_s}), 2);
    EXPECT_EQ(runRenderHtml({u"/nonexistent/a.html"_s, u"b.png"_s}), 1);
}
