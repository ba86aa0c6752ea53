/*
 * Runs the built tool's gallery command as a process of its own and judges it by its exit code and
 * the PNG files it leaves in a temporary folder. The table of pieces serves twice: pieceNames()
 * turns it into the list of items to draw, and its sizes are what the pictures are then measured
 * against. The looks and the page pictures are drawn by separate tests, each of which also checks
 * that the other's files are absent. The last tests cover drawing selected items alone and
 * refusing bad arguments.
 */
#include "tests/support/test_paths.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Puts "gallery" before the given arguments, waits for the tool to end and returns its exit code.
// The wait is checked with EXPECT because ASSERT can't be used in a function that returns a value;
// a tool that does not start fails there.
int runGallery(const QStringList &args)
{
    QProcess tool;
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")), QStringList {u"gallery"_s} + args);
    // No limit of its own: on a loaded machine the whole gallery can take minutes, and ctest's test time-out still
    // stops a hang.
    EXPECT_TRUE(tool.waitForFinished(-1));
    return tool.exitCode();
}

// Logical sizes; the pictures are drawn at twice the resolution. A height of zero follows the content.
struct Piece {
    // Used both as the item's name and, unchanged, in the file name: "panel" in the dark look is
    // expected as dark-cyrillic-panel.png and dark-zaze-panel.png.
    const char *name;
    // The width is always checked exactly, also where the height is left to the content.
    int width;
    int height;
};
// A row added here is drawn and checked in every look and script without further code. Its name
// must be one the tool knows: a single unknown item makes it exit with 2, which fails the look
// before any picture is measured. For example, scaffold at 400 by 640 must be a picture of 800 by
// 1280, and tab-bar one that is 960 wide and at least 96 high.
const Piece kPieces[] = {
    {"scaffold", 400, 640},
    {"tab-bar", 480, 0},
    {"tab-bar-compact", 360, 0},
    {"tab-header", 480, 0},
    {"tab-header-compact", 360, 0},
    {"action-bar", 800, 0},
    {"action-bar-compact", 400, 0},
    {"icon-button", 160, 0},
    {"script-toggle", 160, 0},
    {"panel", 400, 0},
    {"info-chip", 400, 0},
    {"icon-badge", 160, 0},
    {"gradient-button", 400, 0},
    {"gradient-button-disabled", 400, 0},
    {"zaze-text", 400, 0},
    {"whatsapp-phone-empty", 420, 0},
    {"whatsapp-phone-recognised", 420, 0},
    {"whatsapp-phone-error", 420, 0},
    {"whatsapp-code-existing", 420, 0},
    {"whatsapp-code-new-account", 420, 0},
    {"whatsapp-code-error", 420, 0},
    {"settings-panel", 388, 0},
    {"settings-panel-format", 388, 0},
    {"snack-error", 400, 120},
    {"snack-info", 400, 100},
    {"snack-info-action", 400, 100},
    {"snack-success", 400, 100},
    {"callouts-flowing", 480, 0},
    {"callouts-blocks", 480, 0},
    {"callouts-table-and-flat", 480, 0},
    {"tables", 480, 0},
    {"rich-segments", 480, 0},
    {"rich-segment-callouts", 480, 0},
    {"bookshelf", 480, 1100},
    {"bookshelf-slow-loading", 480, 760},
    {"bookshelf-offline-empty", 480, 760},
    {"bookshelf-cache-dialog", 420, 0},
    {"bookshelf-cache-dialog-empty", 420, 0},
    {"article-book-links", 428, 0},
    {"related-articles-loading", 428, 0},
    {"related-articles-cards", 428, 0},
    {"related-articles-none-found", 428, 0},
    {"related-articles-load-failed", 428, 0},
    {"article-action-bar-0", 420, 0},
    {"article-action-bar-73", 420, 0},
    {"article-action-bar-100-exporting", 420, 0},
    {"article-share-sheet", 420, 640},
    {"author-profile-all", 430, 3000},
    {"author-profile-works", 430, 1100},
    {"author-profile-biography", 430, 1100},
    {"author-profile-article", 430, 1300},
    {"author-profile-essay", 430, 1000},
    {"author-profile-memoir", 430, 1000},
    {"author-profile-media", 430, 1000},
    {"author-profile-media-failure", 430, 1000},
    {"author-profile-loading", 430, 700},
    {"author-profile-failure", 430, 700},
    {"course-list-filled", 430, 640},
    {"course-list-empty", 430, 480},
    {"course-list-failure", 430, 480},
    {"course-detail-lessons", 430, 1100},
    {"course-detail-sections", 430, 1100},
    {"course-detail-comments", 430, 1000},
    {"course-detail-bar-enroll", 430, 900},
    {"course-detail-bar-pending", 430, 900},
    {"course-detail-bar-approved", 430, 900},
    {"course-detail-bar-rejected", 430, 900},
    {"course-detail-bar-unavailable", 430, 900},
    {"course-enroll-dialog", 430, 0},
    {"course-enroll-dialog-plain", 430, 0},
    {"course-sign-in-prompt", 430, 0},
    {"lesson-page-loading", 430, 640},
    {"lesson-player-video", 430, 900},
    {"lesson-player-minimized", 430, 800},
    {"lesson-player-error", 430, 800},
    {"lesson-access-check-again", 430, 800},
    {"lesson-access-enrolled", 430, 800},
    {"lesson-access-form", 430, 800},
    {"lesson-access-closed", 430, 800},
    {"lesson-access-guest", 430, 800},
    {"lesson-comments-empty", 430, 800},
    {"lesson-comments-filled", 430, 800},
    {"lesson-comments-sending", 430, 800},
    {"lesson-comments-guest", 430, 800},
    {"lesson-error-details", 560, 0},
    {"article-reader-loading", 430, 640},
    {"article-reader-failed", 430, 640},
    {"article-reader-article", 430, 900},
    {"article-reader-summary-live-bar", 430, 760},
    {"special-articles", 400, 900},
    {"reader-search-panel-empty", 400, 0},
    {"reader-search-panel-results", 400, 0},
    {"reader-top-bar-scroll", 560, 0},
    {"reader-top-bar-pages-contents-open", 560, 0},
    {"reader-top-bar-narrow", 340, 0},
    {"reader-page-dock-first", 460, 0},
    {"reader-page-dock-middle", 460, 0},
    {"reader-page-dock-last", 460, 0},
    {"reader-contents-panel-empty", 360, 0},
    {"reader-contents-panel-filled", 360, 0},
    {"reader-bookmarks-panel-empty", 340, 0},
    {"reader-bookmarks-panel-filled", 340, 0},
    {"reader-frame-pages-contents", 820, 860},
    {"reader-frame-scroll-bookmarks", 820, 1500},
    {"songs-playing", 430, 2000},
    {"songs-performer-tab", 430, 1900},
    {"songs-year-tab", 430, 1900},
    {"songs-style-tab", 430, 1900},
    {"songs-saved-tab", 430, 1600},
    {"songs-summary", 430, 1700},
    {"songs-offline", 430, 1500},
    {"songs-empty", 430, 1500},
    {"songs-offline-empty", 430, 1300},
    {"songs-loading-more", 430, 1900},
};

// The pieces checked here, as the gallery's "--items" list: the full gallery has some 250 items a script, drawn by
// `zelmora-tool gallery`; the test draws the ones it checks.
QString pieceNames()
{
    QStringList names;
    for (const Piece &piece : kPieces)
        names.append(QLatin1String(piece.name));
    // The tool takes the list as one argument split at commas, so a piece's name can't contain
    // one.
    return names.join(u',');
}

} // namespace

// The gallery is drawn in four parts, one per look and one for the page pictures, so that ctest can run them side by
// side.
class GalleryLook : public testing::TestWithParam<const char *> { };

// One run draws a single look in both scripts; the look is the test's parameter.
TEST_P(GalleryLook, DrawsEveryPieceInBothScriptsAsPngs)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(u"pictures"_s);
    const QLatin1String look(GetParam());
    // Stops on a failed run, which would otherwise be reported again for each missing picture.
    ASSERT_EQ(runGallery({out, u"--look"_s, look, u"--items"_s, pieceNames()}), 0);
    for (const char *script : {"cyrillic", "zaze"}) {
        const QString prefix = out + u'/' + QLatin1String(look) + u'-' + QLatin1String(script);
        for (const Piece &piece : kPieces) {
            const QString file = prefix + u'-' + QLatin1String(piece.name) + u".png"_s;
            // Format and size come from the file's header, so the many pictures need not be
            // decoded in full.
            QImageReader reader(file);
            // The format is empty for a file that is missing or is no picture. ASSERT ends the
            // test there, as the size would mean nothing.
            ASSERT_EQ(reader.format(), "png") << file.toStdString();
            const QSize size = reader.size();
            EXPECT_EQ(size.width(), 2 * piece.width) << file.toStdString();
            if (piece.height > 0)
                EXPECT_EQ(size.height(), 2 * piece.height) << file.toStdString();
            else
                EXPECT_GE(size.height(), 2 * 48) << file.toStdString() << ": room for the piece and its margins";
        }
        // The contact sheet's name is the prefix alone, such as light-cyrillic.png, beside the
        // pieces' longer names.
        EXPECT_EQ(QImageReader(prefix + u".png"_s).format(), "png") << "the contact sheet";
    }
    // The same light file name is looked for in all three looks, because the page pictures are
    // named by paper and not by look.
    EXPECT_FALSE(QDir(out).exists(u"light-cyrillic-page-curl.png"_s)) << "the page pictures are a part of their own";
}

// The last argument names each test after its look, so a single one can be picked by "dark"
// instead of by a number. GoogleTest accepts only letters, digits and underscores in such names; a
// look with a hyphen would need converting here.
INSTANTIATE_TEST_SUITE_P(Looks, GalleryLook, testing::Values("light", "dark", "contrast"),
    [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// Expects 24 curl frames (two papers, two scripts, two directions, three stages), a sheet of them
// for each paper and script, and eight page-turn views.
TEST(GalleryCommand, DrawsThePageCurlFramesAndThePageTurnViewOnLightAndDarkPaper)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(u"pictures"_s);
    ASSERT_EQ(runGallery({out, u"--pages"_s}), 0);
    // Page-curl frames of a 300 × 420 page at ratio 2, on light and dark paper.
    for (const char *paper : {"light", "dark"}) {
        for (const char *script : {"cyrillic", "zaze"}) {
            const QString prefix = out + u'/' + QLatin1String(paper) + u'-' + QLatin1String(script) + u"-page-curl"_s;
            for (const char *direction : {"ltr", "rtl"}) {
                // Kept as text because they are part of the file names: a number printed as "1"
                // would not match the "1.0" in the name.
                for (const char *progress : {"0.3", "1.0", "1.7"}) {
                    const QString file
                        = prefix + u'-' + QLatin1String(direction) + u'-' + QLatin1String(progress) + u".png"_s;
                    // The size of a missing or unreadable file is invalid and never equals 600 by
                    // 840, so this line also checks that the frame exists.
                    EXPECT_EQ(QImageReader(file).size(), QSize(600, 840)) << file.toStdString();
                }
            }
            EXPECT_EQ(QImageReader(prefix + u".png"_s).format(), "png") << "the frames side by side";
            // The page-turn view of the same pages, at rest and held mid-turn.
            const QString view = out + u'/' + QLatin1String(paper) + u'-' + QLatin1String(script) + u"-page-turn-"_s;
            // "mid" is the turn held part of the way; both views have the size of a single frame.
            for (const char *stage : {"rest", "mid"})
                EXPECT_EQ(QImageReader(view + QLatin1String(stage) + u".png"_s).size(), QSize(600, 840)) << stage;
        }
    }
    EXPECT_FALSE(QDir(out).exists(u"light-cyrillic.png"_s)) << "no contact sheet of the looks";
}

// Without --look the item is drawn in every look and script: three times two makes the six files
// below.
TEST(GalleryCommand, OnlyDrawsTheItemsAskedFor)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(u"pictures"_s);
    ASSERT_EQ(runGallery({out, u"--only"_s, u"special-articles"_s}), 0);
    // All files in the folder are listed, so a contact sheet or any other extra picture would fail
    // the comparison. Sorting puts them in plain string order, the order of the expected list.
    QStringList drawn = QDir(out).entryList(QDir::Files);
    drawn.sort();
    EXPECT_EQ(drawn,
        (QStringList {u"contrast-cyrillic-special-articles.png"_s, u"contrast-zaze-special-articles.png"_s,
            u"dark-cyrillic-special-articles.png"_s, u"dark-zaze-special-articles.png"_s,
            u"light-cyrillic-special-articles.png"_s, u"light-zaze-special-articles.png"_s}));
}

// Bad arguments have an exit code of their own, 2. The cases are no output folder, two of them, an
// unknown option, an unknown look, and a list in which one good name does not make up for an
// unknown one.
TEST(GalleryCommand, RefusesMissingOrUnknownArguments)
{
    EXPECT_EQ(runGallery({}), 2);
    EXPECT_EQ(runGallery({u"a"_s, u"b"_s}), 2);
    EXPECT_EQ(runGallery({u"a"_s, u"--wide"_s}), 2);
    EXPECT_EQ(runGallery({u"a"_s, u"--look"_s, u"sepia"_s}), 2);
    EXPECT_EQ(runGallery({u"a"_s, u"--items"_s, u"tab-bar,no-such-piece"_s}), 2);
}
