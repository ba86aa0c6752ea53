/*
 * Checks the small widgets of the AI chat on real widget objects: the dotted backdrop, the message
 * bubble, the action chip and the quota pill. The bubble and label cases show a host widget and
 * then read back geometry, because box widths and wrapped heights are known only after layout. The
 * chip cases read selection and label text, one of them under settings that switch the labels to
 * the Zaze script.
 */
#include "app/theme/display_settings.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/kit/ai_chat_backdrop.h"
#include "app/widgets/kit/ai_chat_bubble.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "tests/support/qstring_printer.h"

using namespace Qt::StringLiterals;

namespace ai_chat_widgets_test {
namespace {

TEST(AiChatBackdrop, DotsStartAt18AndRepeatEvery28ShortOfTheFarEdges)
{
    // Dots sit at 18, 46, 74 and so on along both axes, and a position counts while it is below
    // the size. At 46 only 18 fits, giving 1 dot; at 47 both 18 and 46 fit, giving 2 x 2 = 4; 75 x
    // 19 gives three columns in one row.
    const struct {
        const char *name;
        QSize size;
        qsizetype dots;
    } rows[] = {{"18", {18, 18}, 0}, {"46", {46, 46}, 1}, {"47", {47, 47}, 4}, {"wide", {75, 19}, 3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiChatBackdrop::patternDots(row.size).size(), row.dots);
    }
    EXPECT_EQ(AiChatBackdrop::patternDots({46, 46}).first(), QPointF(18, 18));
}

TEST(AiChatBubble, SidesAndWidthsDoNotFollowTheTextDirection)
{
    // Both directions must give identical numbers, so a mirrored layout cannot swap the reader's
    // side with the other one.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const bool mine : {true, false}) {
            SCOPED_TRACE(mine ? "mine" : "other");
            QWidget row;
            row.setLayoutDirection(direction);
            // Four hundred letters ask for more room than the row has, so the box is pushed to its
            // widest.
            auto *text = new QLabel(QString(400, u'ж'));
            auto *bubble = new AiChatBubble(text, mine, nullptr, &row);
            row.resize(500, 200);
            row.show();
            // The row has no layout of its own, so the bubble is placed by hand.
            bubble->setGeometry(0, 0, 500, 200);
            const QRect box = bubble->box()->geometry();
            EXPECT_EQ(box.width(), mine ? 420 : 470);
            EXPECT_EQ(box.left() > 0, mine) << "the reader's own bubble sits on the right";
            EXPECT_EQ(bubble->box()->findChildren<QWidget *>().size(), 1) << "no footer, only the child";
        }
    }
}

TEST(AiChatBubble, GrowsWithItsContentAfterItWasPlaced)
{
    QWidget row;
    auto *column = new QVBoxLayout(&row);
    auto *text = new QLabel(u"бір"_s);
    text->setWordWrap(true);
    auto *bubble = new AiChatBubble(text, false);
    column->addWidget(bubble);
    column->addStretch(1);
    row.resize(400, 600);
    row.show();
    QCoreApplication::processEvents();
    const int before = bubble->box()->height();

    // As a text shown anew in the taller Zaze face: the box is not left at its old height, clipping the content.
    text->setText(u"бір\nекі\nүш\nтөрт"_s);
    // A text change only posts a layout request, and each parent may post another, so a single
    // pass might stop halfway up.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    QWidget *box = bubble->box();
    EXPECT_GT(box->height(), before);
    // The box must be exactly as tall as its layout needs at the width it was given.
    EXPECT_EQ(box->height(), box->layout()->totalHeightForWidth(box->width()));
    EXPECT_GE(bubble->height(), box->height());
}

TEST(AiChatActionChip, WithoutAnActionKeepsItsLookAndIgnoresTaps)
{
    int taps = 0;
    AiChatActionChip live(u"Мақала"_s, u'a', [&taps] { ++taps; }, false);
    // A null action is a legal argument: the tap does nothing and the selected look given here
    // stays.
    AiChatActionChip dead(u"Сурет"_s, u'a', nullptr, true);
    live.click();
    dead.click();
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(live.isSelected()) << "the creator changes the selection";
    EXPECT_TRUE(dead.isSelected());
}

TEST(AiChatActionChip, ChipAndPillLabelsStayOnOneLineInTheZazeScript)
{
    class ZazeSettings : public DisplaySettings {
    public:
        bool isDarkMode() const override { return false; }
        bool useZaze() const override { return true; }
        bool isLoaded() const override { return true; }
    } settings;
    // Declared after the settings, so the root and its children are destroyed first and never
    // outlive the object they were given by pointer.
    QWidget root;
    DisplaySettings::provide(&root, &settings);
    auto *chip = new AiChatActionChip(u"Сурет"_s, u'a', [] {}, false, &root);
    auto *pill = new QuotaPill(u'a', u"Сурет: —"_s, &root);
    root.show();
    for (QWidget *made : {static_cast<QWidget *>(chip), static_cast<QWidget *>(pill)}) {
        auto *label = made->findChild<ZazeText *>();
        ASSERT_TRUE(label);
        EXPECT_FALSE(label->shownText().startsWith(u"Сурет"_s)) << "shown in the Zaze script";
        // Even a hair narrower than it measures, the word is not broken onto a second line.
        const QSize natural = label->sizeHint();
        // An equal height at two pixels less than the natural width means that the text still
        // takes one line.
        EXPECT_EQ(label->heightForWidth(natural.width() - 2), natural.height());
    }
    EXPECT_EQ(chip->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

} // namespace
} // namespace ai_chat_widgets_test
