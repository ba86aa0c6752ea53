/*
 * Checks the Zaze conversion from a plain string up to the laid-out line. The transformer tests
 * cover the rules for numbers, the cache and the search for settings through a widget's parents.
 * The widget tests then check that text, direction and font follow when the setting changes or an
 * ancestor is moved, and that numbers still read left to right. In the fake settings, assigning
 * the zaze field changes the value silently, while set() also makes existing texts rebuild.
 */
#include "app/models/segments/inline_spacer_box.h"
#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/widgets/rich_text/rich_text_layout.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "tests/support/fake_script_settings.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/text_style_printer.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The Unicode left-to-right isolate and the mark that closes it: what stands between them runs
// left to right without disturbing the order of the text around it. The no-break space keeps the
// groups of one number on the same line.
const QString kLri = QString(QChar(0x2066));
const QString kPdi = QString(QChar(0x2069));
const QString kNbsp = QString(QChar(0x00A0));

TEST(ZazeTextTransformer, ConvertsCyrillicAndIsolatesNumbersOnlyWithTheSettingOn)
{
    // A single space joins digit groups only when the later group has exactly three digits: "1 234
    // 567" is one number, "12 3456" is two. A colon, dot or comma between digits stays inside the
    // number, but in "567. 8" a space follows the dot, so the number ends before it. In "2024 жыл"
    // the space before the word turns into a hyphen.
    const struct {
        const char *name;
        QString input;
        bool useZaze;
        QString expected;
    } cases[] = {
        {"off: unchanged", u"2024 жыл"_s, false, u"2024 жыл"_s},
        {"year joined to its word", u"2024 жыл"_s, true, kLri + u"2024"_s + kPdi + u"-جىل"_s},
        {"grouped number", u"1 234 567"_s, true, kLri + u"1"_s + kNbsp + u"234"_s + kNbsp + u"567"_s + kPdi},
        {"two spaces: two numbers", u"12  345"_s, true, kLri + u"12"_s + kPdi + u"  "_s + kLri + u"345"_s + kPdi},
        {"Latin kept, digits isolated", u"Version 2"_s, true, u"Version "_s + kLri + u"2"_s + kPdi},
        {"four groups not three digits", u"12 3456"_s, true, kLri + u"12"_s + kPdi + u" "_s + kLri + u"3456"_s + kPdi},
        {"a time is one number", u"21:00-де"_s, true, kLri + u"21:00"_s + kPdi + u"-دە"_s},
        {"a date and a decimal", u"16.12.2026, 2,5"_s, true,
            kLri + u"16.12.2026"_s + kPdi + u", "_s + kLri + u"2,5"_s + kPdi},
        {"a sentence's full stop is not joined", u"567. 8"_s, true,
            kLri + u"567"_s + kPdi + u". "_s + kLri + u"8"_s + kPdi},
        {"empty", QString(), true, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZazeTextTransformer::transformText(c.input, c.useZaze), c.expected) << c.name;
}

TEST(ZazeTextTransformer, ConvertsEachDistinctInputOnce)
{
    // Neither sentence may have been converted earlier in the same process, or the count would not
    // grow.
    const QString first = u"Кітапхана ашылды"_s;
    const QString second = u"Кітапхана жабылды"_s;
    // The cache is static and may already hold texts from other tests, so counts are taken
    // relative to this one.
    const qsizetype before = ZazeTextTransformer::cachedCount();
    const QString converted = ZazeTextTransformer::convert(first);
    EXPECT_EQ(ZazeTextTransformer::cachedCount(), before + 1);
    EXPECT_EQ(ZazeTextTransformer::convert(first), converted);
    EXPECT_EQ(ZazeTextTransformer::cachedCount(), before + 1) << "a repeated input is not converted again";
    // Shares its first word with the other sentence and still adds an entry: the whole input is
    // the key, not the word.
    ZazeTextTransformer::convert(second);
    EXPECT_EQ(ZazeTextTransformer::cachedCount(), before + 2);
    EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(converted)) << converted.toStdString();
}

TEST(ZazeTextTransformer, FollowsTheSettingsAboveTheContextAndNeverSanitises)
{
    QWidget root;
    QWidget leaf(&root);
    const QString errorLike = u"Жүктеу сәтсіз аяқталды"_s;
    // The search goes from the leaf up through its parents, and here it finds nothing.
    EXPECT_EQ(ZazeTextTransformer::transform(&leaf, errorLike), errorLike) << "no settings: as the setting off";
    FakeScriptSettings settings;
    DisplaySettings::provide(&root, &settings);
    EXPECT_EQ(ZazeTextTransformer::transform(&leaf, errorLike), errorLike);
    settings.zaze = true;
    // A sentence that reads like an error message is converted like any other and not replaced by
    // different wording.
    EXPECT_EQ(ZazeTextTransformer::transform(&leaf, errorLike), ZazeTextTransformer::convert(errorLike));
}

TEST(ZazeText, RebuildsWhenTheSettingChangesWithDirectionAndFont)
{
    QWidget root;
    FakeScriptSettings settings;
    DisplaySettings::provide(&root, &settings);
    ZazeText text(u"Сәлем, әлем"_s, TextStyle {.fontSize = 18}, &root);
    EXPECT_EQ(text.shownText(), u"Сәлем, әлем"_s);
    // With the setting off and no Zaze letters in the text, neither a direction nor a font family
    // is imposed.
    EXPECT_EQ(text.textDirection(), std::nullopt);
    EXPECT_EQ(text.span().style->fontFamily, std::nullopt);

    // The text must be rebuilt by the time set() returns, as no events are run before the checks.
    settings.set(true);
    EXPECT_EQ(text.shownText(), ZazeTextTransformer::convert(u"Сәлем, әлем"_s));
    EXPECT_EQ(text.textDirection(), Qt::RightToLeft);
    EXPECT_EQ(text.span().style->fontFamily, AppFonts::zaze);
    // The Zaze family is added to the base style, which keeps its size of 18.
    EXPECT_EQ(text.span().style->fontSize, 18);

    text.setPreferredDirection(Qt::LeftToRight);
    EXPECT_EQ(text.textDirection(), Qt::LeftToRight) << "an explicit direction wins";
    // The Zaze family only fills a gap: a base style that names its own family keeps it, even with
    // the setting on.
    text.setBaseStyle(TextStyle {.fontFamily = u"NotoSerif"_s});
    EXPECT_EQ(text.span().style->fontFamily, u"NotoSerif"_s) << "a named family is kept";

    settings.set(false);
    EXPECT_EQ(text.shownText(), u"Сәлем, әлем"_s);
}

TEST(ZazeText, FollowsTheSettingsWhenAnAncestorIsMovedUnderOthers)
{
    const QString source = u"Кітап оқу"_s;
    FakeScriptSettings zaze;
    zaze.zaze = true;
    QWidget withSettings;
    DisplaySettings::provide(&withSettings, &zaze);
    QWidget without;

    auto *box = new QWidget;
    auto *text = new ZazeText(source, std::nullopt, box);
    EXPECT_EQ(text->shownText(), source);
    // Moving the box sends no parent change to the text inside it, so the text has to look for its
    // settings again at a later moment. Polishing, which Qt does before a widget is first shown,
    // is that moment here.
    box->setParent(&withSettings);
    withSettings.ensurePolished();
    EXPECT_EQ(text->shownText(), ZazeTextTransformer::convert(source)) << "looked up again before it is drawn";
    EXPECT_EQ(text->textDirection(), Qt::RightToLeft);

    box->setParent(&without);
    without.show();
    // setParent() leaves a widget hidden even under a visible parent, so the box needs a show() of
    // its own.
    box->show();
    EXPECT_EQ(text->shownText(), source) << "looked up again when shown";
    // Off and on again makes the old settings announce themselves twice. A text still listening to
    // them would end up converted.
    zaze.set(false);
    zaze.set(true);
    EXPECT_EQ(text->shownText(), source) << "no longer follows the settings it left";

    // Both lookups go by the class's own meta-object; with that of a base class the plain box
    // would match as well.
    EXPECT_EQ(without.findChildren<ZazeText *>(), QList<ZazeText *> {text});
    EXPECT_EQ(qobject_cast<ZazeText *>(box), nullptr);
}

TEST(ZazeText, ZazeRunsRightToLeftWithNumbersReadLeftToRight)
{
    QWidget root;
    FakeScriptSettings settings;
    settings.zaze = true;
    DisplaySettings::provide(&root, &settings);
    ZazeText text(u"Кітап 2024 жылы шықты, оқырманы 1 234 567"_s, std::nullopt, &root);
    const QString shown = text.shownText();
    const RichTextLayout &layout = text.layoutForWidth(2000);
    // The width of 2000 keeps the sentence on one line, so that the horizontal positions below can
    // be compared.
    ASSERT_EQ(layout.lineCount(), 1);
    EXPECT_EQ(layout.text(), shown) << "numbers the text already isolated are not wrapped again";
    // Centres of characters inside runs (a cursor at the edge of a run sits on either side of it).
    auto x = [&](const QString &part, int offset) {
        // Digit groups are looked up one by one, because in the shown text no-break spaces part
        // them and "1 234 567" with ordinary spaces would not be found.
        const qsizetype at = shown.indexOf(part);
        EXPECT_GE(at, 0) << part.toStdString();
        return layout.characterRect(int(at) + offset).center().x();
    };
    EXPECT_NEAR(layout.lineRect(0).right(), 2000, 1) << "starts at the right";
    // In a right-to-left line what is read first has the larger x; inside a number it is the other
    // way round.
    EXPECT_GT(x(u"2024"_s, 1), x(u"234"_s, 1)) << "the year comes before the later number, to its right";
    EXPECT_LT(x(u"2024"_s, 1), x(u"2024"_s, 2)) << "digits of a number run left to right";
    EXPECT_LT(x(u"234"_s, 1), x(u"567"_s, 1)) << "digit groups run left to right";
}

TEST(ZazeText, TextAlreadyInZazeIsRightToLeftWithTheSettingOff)
{
    // There is no parent and so no settings: direction and font come from the letters of the text
    // itself.
    ZazeText text(u"قازاق ٴتىلى"_s);
    EXPECT_EQ(text.textDirection(), Qt::RightToLeft);
    EXPECT_EQ(text.span().style->fontFamily, AppFonts::zaze);
    ZazeText latin(u"Zelmora"_s);
    EXPECT_EQ(latin.textDirection(), std::nullopt);
    // A text that needs no change may have no style at all, so an empty one is put in its place
    // for the comparison.
    EXPECT_EQ(latin.span().style.value_or(TextStyle {}).fontFamily, std::nullopt);
}

TEST(ZazeText, SpanTreesAreRebuiltWithOnlyTextChildrenAndStyle)
{
    const auto box = std::make_shared<InlineSpacerBox>(QSizeF(10, 10));
    const InlineSpan input = InlineSpan::group({InlineSpan::plain(u"Оқу "_s, TextStyle {.fontWeight = 700}),
                                                   InlineSpan::embedded(box), InlineSpan::plain(u"2024"_s)},
        TextStyle {.fontSize = 20});
    const InlineSpan off = ZazeText::transformSpan(input, false);
    EXPECT_EQ(off, input);

    // The tree is converted level by level. A child whose text ends up in Zaze gets the Zaze
    // family beside its own weight of 700, and the group gets it beside its size of 20 because one
    // of its children does.
    const InlineSpan on = ZazeText::transformSpan(input, true);
    ASSERT_EQ(on.children.size(), 3);
    EXPECT_EQ(on.children[0].text, ZazeTextTransformer::convert(u"Оқу "_s));
    EXPECT_EQ(on.children[0].style, (TextStyle {.fontWeight = 700, .fontFamily = AppFonts::zaze}));
    // Compares pointers, so this is the very same box and not a copy of it.
    EXPECT_EQ(on.children[1].box, box) << "embedded elements are carried through";
    EXPECT_EQ(on.children[2].text, kLri + u"2024"_s + kPdi);
    EXPECT_EQ(on.children[2].style, std::nullopt) << "digits alone are not Arabic script";
    EXPECT_EQ(on.style, (TextStyle {.fontSize = 20, .fontFamily = AppFonts::zaze})) << "a child holds Zaze";
}

} // namespace
