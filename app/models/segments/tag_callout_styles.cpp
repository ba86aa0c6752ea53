/*
 * Maps content tags to callout styles and styles to layouts. A fixed table of rows is indexed by
 * tag on first use; forTag reads that index and falls back to grey for other tags. resolve reduces
 * a tag list to one tag and passes it to forTag. layoutFor works from the label text alone, so the
 * labels in the table act as keys: changing one can change the layout drawn.
 */
#include "app/models/segments/tag_callout_styles.h"

#include "app/models/segments/segment_model.h"
#include "app/theme/material_icons.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Tags in one row share a style, and the label need not equal the tag: DANGER gets the label
// ERROR.
struct CalloutRow {
    QStringList tags;
    TagCalloutStyle style;
};

// Colours are 0xAARRGGBB. fromRgba keeps the alpha byte, which the QColor constructor taking a
// QRgb ignores; without it a tint such as 0x0F6366F1, with alpha 15 of 255, would be drawn solid.
// showIcon keeps its default of true.
TagCalloutStyle calloutStyle(QString label, char16_t icon, QRgb background, QRgb border, QRgb accent)
{
    return {std::move(label), icon, QColor::fromRgba(background), QColor::fromRgba(border), QColor::fromRgba(accent)};
}

const QList<CalloutRow> &calloutRows()
{
    namespace I = MaterialIcons;
    // Built at the first call and kept for the life of the program. When adding or renaming a
    // label, check it against the comparisons in layoutFor; a label that matches none of them gets
    // the Flowing layout.
    static const QList<CalloutRow> rows {
        {{u"TEXT"_s},
            [] {
                // Built in a lambda because calloutStyle has no parameter for showIcon, and this
                // is the one row that turns it off.
                TagCalloutStyle text = calloutStyle(u"TEXT"_s, I::notes, 0xFFF3F4F6, 0xFFCBD5E1, 0xFF475569);
                text.showIcon = false;
                return text;
            }()},
        {{u"QUOTE"_s}, calloutStyle(u"QUOTE"_s, I::formatQuote, 0xFF1A1A2E, 0xFF6EE7FF, 0xFF6EE7FF)},
        {{u"DANGER"_s, u"ERROR"_s},
            calloutStyle(u"ERROR"_s, I::reportGmailerrorred, 0xFFFFEBEE, 0xFFEF9A9A, 0xFFC62828)},
        {{u"WARNING"_s, u"CAUTION"_s}, calloutStyle(u"WARNING"_s, I::warningAmber, 0xFFFFF3E0, 0xFFFFCC80, 0xFFF57C00)},
        {{u"IMPORTANT"_s}, calloutStyle(u"IMPORTANT"_s, I::starOutline, 0xFFFFFDE7, 0xFFFFF59D, 0xFFF9A825)},
        {{u"TIP"_s}, calloutStyle(u"TIP"_s, I::lightbulbOutline, 0xFFE8F5E9, 0xFFA5D6A7, 0xFF2E7D32)},
        {{u"SUCCESS"_s}, calloutStyle(u"SUCCESS"_s, I::checkCircleOutline, 0xFFE8F5E9, 0xFFA5D6A7, 0xFF2E7D32)},
        {{u"INFO"_s, u"NOTE"_s}, calloutStyle(u"INFO"_s, I::infoOutline, 0xFFE3F2FD, 0xFF90CAF9, 0xFF1E88E5)},
        {{u"DEFINITION"_s}, calloutStyle(u"Анықтама"_s, I::book, 0x0F6366F1, 0x2E6366F1, 0xFF6366F1)},
        {{u"EXAMPLE"_s}, calloutStyle(u"Мысал"_s, I::science, 0x0F06B6D4, 0x3306B6D4, 0xFF06B6D4)},
        {{u"FACT"_s}, calloutStyle(u"Факт"_s, I::autoAwesome, 0x14F59E0B, 0x38F59E0B, 0xFFF59E0B)},
        {{u"FAQ"_s}, calloutStyle(u"Сұрақ–Жауап"_s, I::help, 0x0F334155, 0x33334155, 0xFF334155)},
        {{u"SUBHEADING"_s}, calloutStyle(u"Тақырыпша"_s, I::bookmark, 0x1406B6D4, 0x3306B6D4, 0xFF00ACC1)},
        {{u"LEAD"_s}, calloutStyle(u"LEAD"_s, I::textFields, 0x00000000, 0x00000000, 0xFF6B7280)},
        {{u"CONCLUSION"_s}, calloutStyle(u"Қорытынды"_s, I::checkCircle, 0x116366F1, 0x2E6366F1, 0xFF1F2A50)},
        {{u"MOTIVATION"_s}, calloutStyle(u"Мотивация"_s, I::emojiEvents, 0x1F22C55E, 0x3822C55E, 0xFF0F172A)},
        {{u"HUMOR"_s}, calloutStyle(u"Әзіл"_s, I::mood, 0x14F59E0B, 0x38F59E0B, 0xFF1F2937)},
        {{u"SPOILER"_s}, calloutStyle(u"Спойлер"_s, I::visibilityOff, 0x0F334155, 0x33334155, 0xFF0F172A)},
        {{u"STORY"_s}, calloutStyle(u"Хикая"_s, I::autoStories, 0x0F6366F1, 0x2E6366F1, 0xFF1F2937)},
        {{u"DIALOGUE"_s}, calloutStyle(u"Диалог"_s, I::chatBubbleOutline, 0x0F06B6D4, 0x3306B6D4, 0xFF0F172A)},
        {{u"POEM"_s}, calloutStyle(u"Өлең"_s, I::formatQuote, 0x148B5CF6, 0x388B5CF6, 0xFF111827)},
        {{u"VIDEO"_s}, calloutStyle(u"VIDEO"_s, I::playCircleOutline, 0xFFFFFFFF, 0x1A111827, 0xFF6B7280)},
        {{u"CODE"_s}, calloutStyle(u"CODE"_s, I::code, 0xFF0B1220, 0x1F111827, 0xFFE5E7EB)},
        {{u"TASK"_s}, calloutStyle(u"Тапсырма"_s, I::taskAlt, 0x1422C55E, 0x3822C55E, 0xFF0F172A)},
        {{u"LIST_NUM"_s, u"LIST_STEPS"_s}, calloutStyle(u"LIST"_s, I::list, 0xFFFFFFFF, 0x1A111827, 0xFF111827)},
        {{u"TABLE"_s}, calloutStyle(u"TABLE"_s, I::tableChart, 0xFFFFFFFF, 0x1A111827, 0xFF111827)},
    };
    return rows;
}

const QHash<QString, TagCalloutStyle> &stylesByTag()
{
    // insert replaces an existing key, so a tag listed in two rows would take the style of the
    // later one. At present each tag stands in one row.
    static const QHash<QString, TagCalloutStyle> styles = [] {
        QHash<QString, TagCalloutStyle> byTag;
        for (const CalloutRow &row : calloutRows()) {
            for (const QString &tag : row.tags)
                byTag.insert(tag, row.style);
        }
        return byTag;
    }();
    return styles;
}

// Tags drawn otherwise: a bullet, a divider, a picture.
const QStringList kNoCalloutTags {u"LIST_DOT"_s, u"DIVIDER"_s, u"IMG"_s};

} // namespace

const QStringList &TagCalloutStyles::priority()
{
    static const QStringList order {u"DANGER"_s, u"ERROR"_s, u"WARNING"_s, u"CAUTION"_s, u"IMPORTANT"_s, u"INFO"_s,
        u"NOTE"_s, u"TIP"_s, u"SUCCESS"_s};
    return order;
}

// The lookup is case-sensitive, while layoutFor upper-cases the label for some checks. The tag
// "quote" therefore gets the grey default with the label "quote", yet is still laid out as Quote.
TagCalloutStyle TagCalloutStyles::forTag(const QString &tag)
{
    const auto found = stylesByTag().constFind(tag);
    if (found != stylesByTag().cend())
        return *found;
    // Same colours as TEXT, but with the icon chip left on.
    return calloutStyle(tag, MaterialIcons::labelOutline, 0xFFF3F4F6, 0xFFCBD5E1, 0xFF475569);
}

std::optional<TagCalloutStyle> TagCalloutStyles::resolve(const QStringList &tags)
{
    // Duplicates and tags without a callout are removed while the given order is kept, since that
    // order decides when no priority tag is present.
    QStringList candidates;
    for (const QString &tag : tags) {
        if (!candidates.contains(tag) && !kNoCalloutTags.contains(tag))
            candidates += tag;
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // The priority list is walked, not the candidates: POEM, TIP, INFO gives INFO, which stands
    // before TIP in the list. POEM, STORY has no priority tag and gives POEM, the first one.
    for (const QString &preferred : priority()) {
        if (candidates.contains(preferred))
            return forTag(preferred);
    }
    return forTag(candidates.front());
}

std::optional<TagCalloutStyle> TagCalloutStyles::resolve(
    const Segment &segment, const std::optional<QStringList> &tagOverrides)
{
    // An override that is present but empty still replaces the segment's own tags, and so gives no
    // callout.
    return resolve(tagOverrides ? *tagOverrides : segment.specialTags());
}

// The first match wins. Latin labels are compared whole and without regard to case; the Kazakh and
// Russian ones are searched for as written, so their capital letter matters.
CalloutLayout TagCalloutStyles::layoutFor(const TagCalloutStyle &style)
{
    const QString &label = style.label;
    const QString upper = label.toUpper();
    if (upper == u"QUOTE")
        return CalloutLayout::Quote;
    if (label.contains(u"Тақырыпша") || upper == u"SUBHEADING")
        return CalloutLayout::Subheading;
    if (upper == u"LEAD")
        return CalloutLayout::Lead;
    if (label.contains(u"Қорытынды"))
        return CalloutLayout::Conclusion;
    if (upper == u"CODE")
        return CalloutLayout::Code;
    if (label.contains(u"Өлең"))
        return CalloutLayout::Poem;
    if (label.contains(u"Диалог"))
        return CalloutLayout::Dialogue;
    // STORY, HUMOR and MOTIVATION share one layout and differ only in icon and colours.
    if (label.contains(u"Хикая") || label.contains(u"Әзіл") || label.contains(u"Мотивация"))
        return CalloutLayout::Story;
    if (label.contains(u"Тапсырма"))
        return CalloutLayout::Task;
    if (upper == u"TABLE")
        return CalloutLayout::Table;
    // Reached by the remaining labels, among them TEXT, ERROR, INFO, VIDEO and LIST.
    return CalloutLayout::Flowing;
}
