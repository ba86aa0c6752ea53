/*
 * Checks the download dialog's progress text: a fraction is rounded to a whole percent, so 0.426
 * reads 43% and 0.004 reads 0%, while exactly 0.0 gives the preparing text instead.
 */
#include "app/widgets/update/update_download_dialog.h"
#include "app/widgets/update/update_texts.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(UpdateDownloadDialogTest, ShowsWholePercentOrPreparing)
{
    const struct {
        double fraction;
        QString text;
    } rows[] = {{0.426, u"43%"_s}, {0.004, u"0%"_s}, {1.0, u"100%"_s}, {0.0, UpdateTexts::preparing}};
    UpdateDownloadDialog dialog {{}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fraction);
        dialog.setProgress(row.fraction);
        EXPECT_EQ(dialog.progressText(), row.text);
    }
}
