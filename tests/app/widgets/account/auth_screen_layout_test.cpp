/*
 * Checks the geometry of the sign-in page: where the badge stands relative to the title, how wide
 * the centred column may grow, and where the back button sits. One test resizes the header content
 * alone, and the others build the full layout through layoutWith. Child widgets are found by
 * object name, so renaming one in the widgets breaks these tests.
 */
#include "app/widgets/account/auth_header_content.h"
#include "app/widgets/account/auth_screen_layout.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The back callback keeps the pointer it is given, so the counter has to be alive whenever the
// button is clicked.
AuthScreenLayout *layoutWith(QList<QWidget *> chips, int *backPresses, QWidget *parent)
{
    auto *form = new QWidget;
    form->setMinimumHeight(200);
    return new AuthScreenLayout(
        {
            .title = u"Кіру"_s,
            .subtitle = u"Аккаунтыңызға қауіпсіз кіріңіз."_s,
            .form = form,
            .onBack = [backPresses] { ++*backPresses; },
            .backIcon = u"x"_s,
            .badge = new AppIconBadge(u"♪"_s),
            .highlights = std::move(chips),
        },
        parent);
}

TEST(AuthScreenLayout, TheBadgeStandsBesideTheTextFrom420InsideTheCard)
{
    AuthHeaderContent header(new AppIconBadge(u"♪"_s), u"Кіру"_s, u"Аккаунтыңызға қауіпсіз кіріңіз."_s, {});
    header.show();
    const QWidget *badge = header.findChild<QWidget *>(u"auth-badge"_s);
    const QWidget *title = header.findChild<QWidget *>(u"auth-title"_s);
    // The widths go back and forth across the limit of 420, so the header must be able to switch
    // its arrangement in both directions, not just choose one when it is built.
    const struct {
        int width;
        bool beside;
    } rows[] = {{420, true}, {419, false}, {560, true}, {300, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        header.resize(row.width, header.heightForWidth(row.width));
        // Applies the new geometry at once; otherwise the positions read below could still belong
        // to the previous width.
        header.layout()->activate();
        EXPECT_EQ(header.badgeBesideText(), row.beside);
        // The title's position is mapped into the header's coordinates, since the title may sit
        // inside a nested widget.
        const QPoint titleAt = title->mapTo(&header, QPoint());
        if (row.beside) {
            EXPECT_LT(badge->geometry().right(), titleAt.x());
            EXPECT_EQ(badge->y(), 0);
        } else {
            EXPECT_GT(titleAt.y(), badge->geometry().bottom());
        }
    }
}

TEST(AuthScreenLayout, TheColumnStaysWithin560AndTheCornerButtonRunsOnBack)
{
    QWidget window;
    int presses = 0;
    AuthScreenLayout *layout = layoutWith({new AppInfoChip(u"Қауіпсіз кіру"_s, u"★"_s)}, &presses, &window);
    // Much wider than the column's limit, so that the limit and not the window decides the card's
    // width.
    layout->resize(1000, 900);
    window.resize(1000, 900);
    window.show();
    QApplication::processEvents();
    const QWidget *card = layout->findChild<QWidget *>(u"auth-header-card"_s);
    EXPECT_LE(card->width(), AuthScreenLayout::kMaxContentWidth);
    EXPECT_GE(card->mapTo(layout, QPoint()).y(), AuthScreenLayout::kTopMargin);
    // Centred on the page.
    const int left = card->mapTo(layout, QPoint()).x();
    // The space on the left must equal the space on the right to within 2 pixels for rounding. A
    // card 560 wide would leave 220 on each side.
    EXPECT_NEAR(left, 1000 - left - card->width(), 2);
    EXPECT_NE(layout->findChild<QWidget *>(u"auth-highlights"_s), nullptr);

    const QWidget *corner = layout->findChild<QWidget *>(u"auth-corner"_s);
    EXPECT_EQ(corner->mapTo(layout, QPoint()), QPoint(12, 12));
    auto *back = layout->findChild<GlassIconButton *>(u"auth-back-button"_s);
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(presses, 1);
}

// With no chips the highlights widget must not exist at all, rather than stand there empty and
// take up spacing.
TEST(AuthScreenLayout, NoChipsAddNoRow)
{
    QWidget window;
    int presses = 0;
    AuthScreenLayout *layout = layoutWith({}, &presses, &window);
    EXPECT_EQ(layout->findChild<QWidget *>(u"auth-highlights"_s), nullptr);
}

} // namespace
