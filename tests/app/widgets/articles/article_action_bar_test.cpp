/*
 * Checks the reader's action bar, which stays muted until the saved marks are loaded, and the
 * share sheet, which hides before it reports a choice. Both are driven through their public
 * setters and buttons, without a reader behind them.
 */
#include "app/widgets/articles/article_action_bar.h"
#include "app/widgets/articles/article_reading_ring.h"
#include "app/widgets/articles/article_share_sheet.h"
#include "app/widgets/kit/pressable.h"

#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ArticleActionBar, IsMutedUntilTheMarksAreReadAndShareWaitsForAnExport)
{
    ArticleActionBar bar;
    EXPECT_TRUE(bar.readingRing()->isMuted());
    for (QToolButton *button : {bar.likeButton(), bar.saveButton(), bar.shareButton()})
        EXPECT_FALSE(button->isEnabled());

    bar.setActionStateLoaded(true);
    EXPECT_FALSE(bar.readingRing()->isMuted());
    EXPECT_TRUE(bar.shareButton()->isEnabled());
    bar.setExporting(true);
    // An export blocks sharing alone; the other marks stay usable meanwhile.
    EXPECT_FALSE(bar.shareButton()->isEnabled());
    EXPECT_TRUE(bar.likeButton()->isEnabled());

    const QString outlined = bar.likeButton()->text();
    bar.setLiked(true);
    // The liked state is shown by a different button text, while the tooltip keeps its wording.
    EXPECT_NE(bar.likeButton()->text(), outlined);
    EXPECT_EQ(bar.likeButton()->toolTip(), u"Ұнату"_s);

    // The percentage is clamped to 0..100 before it is shown: 130 becomes 100 and -4 becomes 0.
    const struct {
        int given;
        const char *label;
    } rows[] = {{130, "100%"}, {-4, "0%"}, {73, "73%"}};
    for (const auto &row : rows) {
        bar.setPercent(row.given);
        EXPECT_EQ(bar.readingRing()->label(), QString::fromLatin1(row.label));
    }
}

TEST(ArticleShareSheet, AChoiceClosesTheSheetBeforeItIsAnnounced)
{
    QWidget host;
    host.resize(400, 700);
    host.show();
    ArticleShareSheet *sheet = ArticleShareSheet::open(&host);
    QWidget *frame = sheet->parentWidget();
    // Climbs from the sheet to the ancestor that sits directly in the host, since that frame is
    // what opens and closes.
    while (frame && frame->parentWidget() != &host)
        frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    bool closedFirst = false;
    QObject::connect(sheet, &ArticleShareSheet::chosen, [&](ArticleShareSheet::Choice choice) {
        // Visibility is read inside the signal handler; looking after press() would not tell which
        // of the two came first.
        closedFirst = !frame->isVisible() && choice == ArticleShareSheet::Choice::ExportPdf;
    });
    sheet->findChild<Pressable *>(u"articleShareExportPdf"_s)->press();
    EXPECT_TRUE(closedFirst);
}
