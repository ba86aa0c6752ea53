/*
 * Checks how a segment's tags lead to a callout style, and how that style leads to a layout.
 * resolve picks one tag from a list or a segment and returns nothing where no callout should be
 * drawn. forTag gives the style for a single tag, and layoutFor then decides from the style's
 * label. An unknown tag still gets a style, with the tag itself as its label.
 */
#include "app/models/segments/segment_model.h"
#include "app/models/segments/tag_callout_styles.h"
#include "app/theme/material_icons.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TagCalloutStyles, TheFirstTagOfThePriorityListWinsElseTheFirstTag)
{
    // The order of the tags matters only when none is on the priority list: POEM beats STORY by
    // coming first, while TIP beats an earlier STORY. LIST_DOT, DIVIDER and IMG have no callout
    // and are passed over, not treated as the end of the search. Lower-case "tip" matches no known
    // tag and so becomes its own label.
    const struct {
        const char *name;
        QStringList tags;
        std::optional<QString> label;
    } rows[] = {
        {"dangerOverTip", {u"TIP"_s, u"DANGER"_s}, u"ERROR"_s},
        {"warningOverTip", {u"WARNING"_s, u"TIP"_s}, u"WARNING"_s},
        {"tipOverStory", {u"STORY"_s, u"TIP"_s}, u"TIP"_s},
        {"cautionIsWarning", {u"CAUTION"_s}, u"WARNING"_s},
        {"noteIsInfo", {u"QUOTE"_s, u"NOTE"_s}, u"INFO"_s},
        {"firstOutsideThePriorityList", {u"POEM"_s, u"STORY"_s}, u"Өлең"_s},
        {"listDotAlone", {u"LIST_DOT"_s}, std::nullopt},
        {"listDotWithTip", {u"LIST_DOT"_s, u"TIP"_s}, u"TIP"_s},
        {"dividerAndPicture", {u"DIVIDER"_s, u"IMG"_s}, std::nullopt},
        {"listDotDoesNotHideTheNextTag", {u"LIST_DOT"_s, u"SUBHEADING"_s}, u"Тақырыпша"_s},
        {"none", {}, std::nullopt},
        {"matchIsCaseSensitive", {u"tip"_s}, u"tip"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<TagCalloutStyle> style = TagCalloutStyles::resolve(row.tags);
        // Both sides must agree on whether there is a style before either label is dereferenced
        // below.
        ASSERT_EQ(style.has_value(), row.label.has_value());
        if (style)
            EXPECT_EQ(style->label, *row.label);
    }
}

TEST(TagCalloutStyles, AnUnknownTagGetsTheGreyCardWithTheLabelIcon)
{
    const Segment segment(SegmentFields {.type = u"paragraph [!GLOSSARY]"_s, .text = u"Сөздік"_s});
    const std::optional<TagCalloutStyle> style = TagCalloutStyles::resolve(segment);
    ASSERT_TRUE(style);
    // QColor::fromRgba reads the top byte as alpha, so the leading FF makes each colour fully
    // opaque.
    EXPECT_EQ(*style,
        (TagCalloutStyle {u"GLOSSARY"_s, MaterialIcons::labelOutline, QColor::fromRgba(0xFFF3F4F6),
            QColor::fromRgba(0xFFCBD5E1), QColor::fromRgba(0xFF475569), true}));
    EXPECT_EQ(TagCalloutStyles::layoutFor(*style), CalloutLayout::Flowing);
}

TEST(TagCalloutStyles, AnOverrideListReplacesTheSegmentsTags)
{
    const Segment tip(SegmentFields {.type = u"paragraph [!TIP]"_s, .text = u"Кеңес"_s});
    EXPECT_EQ(TagCalloutStyles::resolve(tip)->label, u"TIP"_s);
    EXPECT_EQ(TagCalloutStyles::resolve(tip, QStringList {u"DEFINITION"_s})->label, u"Анықтама"_s);
    // This shows that the override replaces the segment's tags: had TIP still been in the list, it
    // would have won, as in the listDotWithTip row.
    EXPECT_FALSE(TagCalloutStyles::resolve(tip, QStringList {u"LIST_DOT"_s})) << "an inline list dot has no callout";
}

TEST(TagCalloutStyles, OnlyTheTextCalloutHasNoIconChip)
{
    // The loop covers known tags together with OTHER, and the streamed tag name tells which one
    // failed.
    for (const QString &tag : {u"QUOTE"_s, u"DANGER"_s, u"WARNING"_s, u"IMPORTANT"_s, u"TIP"_s, u"SUCCESS"_s, u"INFO"_s,
             u"DEFINITION"_s, u"EXAMPLE"_s, u"FACT"_s, u"FAQ"_s, u"SUBHEADING"_s, u"LEAD"_s, u"CONCLUSION"_s,
             u"MOTIVATION"_s, u"HUMOR"_s, u"SPOILER"_s, u"STORY"_s, u"DIALOGUE"_s, u"POEM"_s, u"VIDEO"_s, u"CODE"_s,
             u"TASK"_s, u"LIST_NUM"_s, u"TABLE"_s, u"OTHER"_s})
        EXPECT_TRUE(TagCalloutStyles::forTag(tag).showIcon) << tag.toStdString();
    EXPECT_FALSE(TagCalloutStyles::forTag(u"TEXT"_s).showIcon);
}

TEST(TagCalloutStyles, TheLabelChoosesTheLayout)
{
    // HUMOR and MOTIVATION share the Story layout, while tags without a layout of their own, such
    // as TIP and LIST_STEPS, use Flowing.
    const struct {
        QString tag;
        CalloutLayout layout;
    } rows[] = {
        {u"QUOTE"_s, CalloutLayout::Quote},
        {u"SUBHEADING"_s, CalloutLayout::Subheading},
        {u"LEAD"_s, CalloutLayout::Lead},
        {u"CONCLUSION"_s, CalloutLayout::Conclusion},
        {u"CODE"_s, CalloutLayout::Code},
        {u"POEM"_s, CalloutLayout::Poem},
        {u"DIALOGUE"_s, CalloutLayout::Dialogue},
        {u"STORY"_s, CalloutLayout::Story},
        {u"HUMOR"_s, CalloutLayout::Story},
        {u"MOTIVATION"_s, CalloutLayout::Story},
        {u"TASK"_s, CalloutLayout::Task},
        {u"TABLE"_s, CalloutLayout::Table},
        {u"TIP"_s, CalloutLayout::Flowing},
        {u"TEXT"_s, CalloutLayout::Flowing},
        {u"LIST_STEPS"_s, CalloutLayout::Flowing},
        // An unknown tag's label is the tag itself, compared upper-cased where the rule says so.
        {u"table"_s, CalloutLayout::Table},
        {u"subheading"_s, CalloutLayout::Subheading},
    };
    // Goes through forTag first because layoutFor takes a style and not a tag, so a changed label
    // can change the layout too.
    for (const auto &row : rows)
        EXPECT_EQ(TagCalloutStyles::layoutFor(TagCalloutStyles::forTag(row.tag)), row.layout) << row.tag.toStdString();
}

} // namespace
