#include "app/theme/app_theme_installer.h"
#include "app/theme/display_settings.h"
#include "app/widgets/courses/course_dialogs.h"
#include "app/widgets/courses/lesson_page_parts.h"
#include "app/widgets/courses/lesson_player_card.h"
#include "tests/support/qstring_printer.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace course_widgets_test {
namespace {

class DarkSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return true; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// The contrast ratio of two colours as the accessibility guidelines count it.
double contrast(QColor a, QColor b)
{
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

// The server's title and id are text: a title holding markup shows its tags, an id holding a space and a dot still
// draws its card.
TEST(CourseWidgets, ServerTitlesAndIdsAreShownAsPlainText)
{
    LessonPlayerCard card;
    LessonPlayerCardModel model;
    model.mode = LessonPlayerCardModel::Mode::Full;
    model.title = u"<b>Қалың</b> <img src=x>"_s;
    card.setModel(model);
    auto *title = card.findChild<QLabel *>(u"lesson-player-title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), model.title);

    ContentComment plain;
    plain.commentId = u"k1"_s;
    plain.userName = u"Дана"_s;
    plain.content = u"Рақмет"_s;
    ContentComment odd = plain;
    odd.commentId = u"a b.c#d"_s;
    const auto drawn = [](const ContentComment &comment) {
        std::unique_ptr<QWidget> made(LessonPageParts::commentCard(comment, u"Жаңа ғана"_s, [] {}));
        made->resize(360, 120);
        return made->grab().toImage();
    };
    EXPECT_EQ(drawn(odd), drawn(plain));
}

// Once the boxes kept their light tints in the dark look, under its light text.
TEST(CourseWidgets, TheEnrolmentNotesAreReadableInTheDarkLook)
{
    DarkSettings settings;
    AppThemeInstaller theme(&settings);
    EnrollmentDialogModel model;
    model.courseLine = u"Сіз тіркелудесіз: Абай жолы"_s;
    model.windowLines = {u"Аяқталуы: 2026-03-02 09:05"_s, u"Тіркелу қазір басталады"_s};
    model.needsApproval = true;
    CourseEnrollmentDialog dialog(model);
    dialog.resize(420, 420);
    dialog.show();
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    for (const QString &name : {u"course-enrollment-window"_s, u"course-enrollment-approval"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto *box = dialog.findChild<QWidget *>(name);
        ASSERT_NE(box, nullptr);
        const QLabel *line = box->findChildren<QLabel *>(name + u"-line"_s).last();
        // A point of the box's own background, in its left margin halfway down.
        const QPoint inside = box->mapTo(&dialog, QPoint(5, box->height() / 2)) * shot.devicePixelRatio();
        const QColor background = shot.pixelColor(inside);
        EXPECT_GE(contrast(background, line->palette().color(QPalette::WindowText)), 4.5)
            << background.name().toStdString();
    }
}

} // namespace
} // namespace course_widgets_test
