/*
 * Opens the share sheet over a host widget and checks that a choice hides the sheet before
 * listeners hear of it.
 */
#include "app/widgets/articles/article_share_sheet.h"
#include "app/widgets/kit/pressable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ArticleShareSheet, AChoiceClosesTheSheetBeforeItIsAnnounced)
{
    QWidget host;
    host.resize(400, 700);
    host.show();
    ArticleShareSheet *sheet = ArticleShareSheet::open(&host);
    QWidget *frame = sheet->parentWidget();
    // Climbs to the host's direct child, whose visibility covers the whole sheet.
    while (frame && frame->parentWidget() != &host)
        frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    bool closedFirst = false;
    QObject::connect(sheet, &ArticleShareSheet::chosen, [&](ArticleShareSheet::Choice choice) {
        // Sampled inside the handler, because after press() returns the order can no longer be
        // seen.
        closedFirst = !frame->isVisible() && choice == ArticleShareSheet::Choice::ExportPdf;
    });
    sheet->findChild<Pressable *>(u"articleShareExportPdf"_s)->press();
    EXPECT_TRUE(closedFirst);
}
