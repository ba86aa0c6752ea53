/*
 * Gives PendingScreenPage the class names of screens and checks the Kazakh title it shows instead,
 * through the page's label and through the static title().
 */
#include "app/widgets/kit/pending_screen_page.h"
#include "tests/support/qstring_printer.h"

#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Fixed fault: stand-in pages showed class names such as "PurchasedCoursesScreen".
TEST(PendingScreenPage, ShowsWhatIsComingInKazakhNeverAClassName)
{
    // Three known names get their own titles, while "SomeFutureScreen" stands for an unknown name
    // and falls back to the general "Жаңа бөлім".
    const struct {
        QString screen;
        QString shown;
    } rows[] = {
        {u"PurchasedCoursesScreen"_s, u"Сатып алынған курстар"_s},
        {u"LessonPlayerScreen"_s, u"Сабақ"_s},
        {u"CourseDetailScreen"_s, u"Курс туралы"_s},
        {u"SomeFutureScreen"_s, u"Жаңа бөлім"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.screen.toStdString());
        PendingScreenPage page(row.screen);
        EXPECT_EQ(page.findChild<QLabel *>(u"pending-screen-name"_s)->text(), row.shown);
        EXPECT_EQ(page.screenName(), row.screen);
    }
    // These names must each have a title of their own: the fallback counts as a failure here, and
    // so does a single Latin letter left in the text.
    for (const char *screen : {"BookDownloadScreen", "AdminSupportInboxScreen", "SupportChatScreen",
             "ArticleEditorScreen", "MediaHubScreen", "KazakhSongsPlayerScreen", "AiHubScreen"}) {
        SCOPED_TRACE(screen);
        const QString title = PendingScreenPage::title(QString::fromLatin1(screen));
        EXPECT_NE(title, u"Жаңа бөлім"_s);
        EXPECT_FALSE(title.contains(QRegularExpression(u"[A-Za-z]"_s)));
    }
}
