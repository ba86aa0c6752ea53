/*
 * Wraps a ready-made text widget in the callout its tag style asks for. The style is first
 * resolved to a layout: tables go to their own builder, flat rendering gets plain spacing, and the
 * rest is restyled and then boxed. Flowing callouts take a separate path, because the icon chip
 * may have to go inside the paragraph, which means rebuilding it. Accents and most text colours
 * pass through one shared ink object made from the reading settings.
 */
#include "app/widgets/segments/tag_callout_builder.h"

#include "app/models/segments/inline_spacer_box.h"
#include "app/models/segments/tag_callout_styles.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/rich_text/inline_widget_box.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/segments/callout_icon_chip.h"
#include "app/widgets/segments/callout_text_style.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/quote_mark_overlay.h"
#include "app/widgets/segments/table_callout_builder.h"

#include <QBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The content with spacing above and below and nothing else.
QWidget *spaced(QWidget *content, int spacing)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, spacing, 0, spacing);
    column->addWidget(content);
    return box;
}

// A top-aligned row: `lead` at its own size, a gap, then `content` taking the remaining width.
QWidget *leadingRow(QWidget *lead, int gap, QWidget *content)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    layout->addWidget(lead, 0, Qt::AlignTop);
    layout->addWidget(content, 1);
    return row;
}

// A start-aligned column: `lead` at its own size, a gap, then `content`.
QWidget *leadingColumn(QWidget *lead, int gap, QWidget *content)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    // Qt mirrors this alignment in a right-to-left layout, so the lead moves to the right edge
    // there.
    layout->addWidget(lead, 0, Qt::AlignLeading);
    layout->addWidget(content);
    return column;
}

// The content is one paragraph of rich text and nothing else (no bullet row, no nested boxes).
RichParagraph *singleParagraph(QWidget *content)
{
    // A paragraph with direct child widgets is refused: the caller rebuilds the paragraph from its
    // span and deletes the old widget, which would take those children with it.
    auto *paragraph = dynamic_cast<RichParagraph *>(content);
    if (paragraph == nullptr || !paragraph->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
        return nullptr;
    return paragraph;
}

// Only the alpha is dropped. Keeping the red, green and blue parts lets a gradient fade out
// towards its own colour instead of towards transparent black.
QColor transparentOf(QColor colour)
{
    colour.setAlpha(0);
    return colour;
}

} // namespace

// The ink reads the stored options, since the parameter has already been moved from. This needs
// the options member to be declared before the ink member, as members are initialised in
// declaration order.
TagCalloutBuilder::TagCalloutBuilder(SegmentRenderOptions options, Qt::LayoutDirection direction)
    : m_options(std::move(options))
    , m_direction(direction)
    , m_ink(m_options.settings)
{
}

// The table test comes before the flat one, because a table stays a table in flat rendering.
// Whichever branch runs, the result gets the same object name and direction, so code that looks
// for a callout need not know its layout.
QWidget *TagCalloutBuilder::buildTagCallout(
    const TagCalloutStyle &style, QWidget *content, const TextStyle &baseStyle, const QString &segmentText) const
{
    const CalloutLayout layout = TagCalloutStyles::layoutFor(style);
    QWidget *callout = nullptr;
    if (layout == CalloutLayout::Table) {
        // The table is read from the segment's text; the paragraph made of that text is not shown.
        delete content;
        callout = TableCalloutBuilder(m_options, m_direction).build(style, segmentText, baseStyle);
    } else if (m_options.flatRendering) {
        // No layout text style is applied here, so flat content keeps the look it arrived with.
        callout = spaced(content, 12);
    } else {
        callout = buildBlock(layout, style, content, baseStyle);
    }
    callout->setObjectName(u"tag-callout"_s);
    callout->setLayoutDirection(m_direction);
    return callout;
}

// Some layouts start from the base style and change parts of it; the others start from an empty
// style and set just a few fields. Poem, conclusion, dialogue, story and task leave the font size
// unset here.
TextStyle TagCalloutBuilder::layoutTextStyle(
    CalloutLayout layout, const TagCalloutStyle &style, const TextStyle &baseStyle) const
{
    // With a base of 16 a quote gets 22.4, a subheading 22, a lead 14 and flowing text 13.
    const double base = baseStyle.fontSize.value_or(16);
    const bool rtl = m_direction == Qt::RightToLeft;
    const QColor ink = m_ink.adaptCalloutAccent(style.accent);
    TextStyle text;
    switch (layout) {
    case CalloutLayout::Quote:
        text = baseStyle;
        text.fontSize = base * 1.4;
        text.height = 1.35;
        text.letterSpacing = 0.15;
        text.color = m_ink.bodyInk();
        // The font family is chosen by the callout's direction, not by looking at the text.
        text.fontFamily = rtl ? AppFonts::headline : AppFonts::sans;
        break;
    case CalloutLayout::Subheading:
        text = baseStyle;
        text.fontSize = base * 1.375;
        text.fontWeight = 700;
        text.color = m_ink.primaryInk();
        text.fontFamily = rtl ? AppFonts::kazakhSoftAsilya : AppFonts::dessertScript;
        break;
    case CalloutLayout::Lead:
        text = baseStyle;
        text.color = m_ink.mutedInk();
        text.fontSize = base * 0.875;
        text.height = 1.65;
        break;
    case CalloutLayout::Code:
        // A fresh style, not derived from the base: light text on the box's dark fill in either mode.
        text.color = style.accent;
        text.fontSize = base * 0.78;
        text.height = 1.6;
        text.fontFamily = AppFonts::monospace;
        break;
    case CalloutLayout::Poem:
        text.fontFamily = AppFonts::genericSerif;
        text.height = 1.8;
        text.color = ink;
        break;
    case CalloutLayout::Conclusion:
        text.height = 1.6;
        text.color = ink;
        break;
    case CalloutLayout::Dialogue:
        text.height = 1.55;
        text.color = ink;
        break;
    case CalloutLayout::Story:
        // Two kinds of story share this layout and are told apart by their label; the one
        // containing this word gets slightly looser lines.
        text.height = style.label.contains(u"Хикая") ? 1.65 : 1.6;
        text.color = ink;
        break;
    case CalloutLayout::Task:
        text.height = 1.5;
        text.color = ink;
        break;
    // Within this class tables are diverted before any text style is asked for, so this case
    // answers outside callers.
    case CalloutLayout::Table:
        text = baseStyle;
        break;
    case CalloutLayout::Flowing:
        text = baseStyle;
        text.fontSize = base * 0.8125;
        text.height = 1.55;
        text.color = m_ink.mutedInk();
        break;
    }
    return text;
}

QWidget *TagCalloutBuilder::buildBlock(
    CalloutLayout layout, const TagCalloutStyle &style, QWidget *content, const TextStyle &baseStyle) const
{
    // Flowing leaves before the shared restyling below, because its own content builder applies
    // the text style; going on would apply it twice.
    if (layout == CalloutLayout::Flowing)
        return buildFlowingCallout(style, content, baseStyle);
    // Done while the content is still bare. The icons and boxes added afterwards are not part of
    // the widget being restyled.
    CalloutTextStyle::apply(content, layoutTextStyle(layout, style, baseStyle));
    const double base = baseStyle.fontSize.value_or(16);
    const QColor ink = m_ink.adaptCalloutAccent(style.accent);
    switch (layout) {
    case CalloutLayout::Quote:
        return buildQuoteCard(content);
    case CalloutLayout::Subheading:
        return buildSubheadingBanner(content, baseStyle);
    case CalloutLayout::Lead:
        return spaced(content, 12);
    case CalloutLayout::Conclusion:
        return buildTintedBox(style, leadingRow(new MaterialIcon(MaterialIcons::check, 16, ink), 4, content));
    case CalloutLayout::Code:
        // The code box uses the style's background as it is, without adapting it to the reading
        // mode, to match the unadapted accent of its text.
        return new DecoratedBox(content,
            {.margin = {0, 12, 0, 12},
                .padding = {14, 14, 14, 14},
                .decoration
                = {.color = style.background, .border = BoxDecoration::Side {style.border, 1}, .radius = 16}});
    case CalloutLayout::Dialogue:
    case CalloutLayout::Task:
        // The icon grows with the text: a base of 16 makes it 17.6.
        return buildTintedBox(style, leadingColumn(new MaterialIcon(style.icon, base * 1.1, ink), 8, content));
    case CalloutLayout::Poem:
    case CalloutLayout::Story:
        return buildTintedBox(style, content);
    // Both are handled before this switch. They are listed so that the switch names each layout,
    // and would fall through to plain spacing.
    case CalloutLayout::Table:
    case CalloutLayout::Flowing:
        break;
    }
    return spaced(content, 12);
}

QWidget *TagCalloutBuilder::buildTintedBox(const TagCalloutStyle &style, QWidget *content) const
{
    // The border colour is taken from the style unadapted, while the background is adapted to the
    // reading settings.
    BoxDecoration decoration {
        .color = m_ink.adaptCalloutBg(style.background), .border = BoxDecoration::Side {style.border, 1}, .radius = 16};
    // The motivation box carries a gradient as well, which is painted in place of the fill.
    if (style.label.contains(u"Мотивация")) {
        decoration.gradient
            = RelativeLinearGradient::diagonal(QColor::fromRgba(0x1F22C55E), QColor::fromRgba(0x142DD4BF));
    }
    return new DecoratedBox(content, {.margin = {0, 12, 0, 12}, .padding = {14, 12, 14, 12}, .decoration = decoration});
}

QWidget *TagCalloutBuilder::buildQuoteCard(QWidget *content) const
{
    const bool dark = m_options.settings.isDarkMode;
    auto *marked = new QWidget;
    auto *layout = new QVBoxLayout(marked);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The overlay is given the wrapper rather than the paragraph, so the mark belongs to the box
    // around the text.
    new QuoteMarkOverlay(marked, withOpacity(QColor::fromRgba(0xFF2DD4BF), dark ? 22 : 15));
    // Runs horizontally in relative coordinates, from (0, 0) to (1, 0), so it stretches with the
    // card. The first stop's alpha 0x40 is 64 of 255, about a quarter, and the last stop is the
    // page colour with no alpha, which blends the far edge into the page.
    const RelativeLinearGradient fill {{0, 0}, {1, 0},
        {{0, QColor::fromRgba(0x402DD4BF)}, {0.5, QColor::fromRgba(0x186366F1)},
            {1, transparentOf(m_options.settings.backgroundColor)}}};
    return new DecoratedBox(marked,
        {.margin = {0, 20, 0, 20},
            .padding = {26, 60, 26, 26},
            .decoration = {.gradient = fill,
                .border = BoxDecoration::Side {withOpacity(m_ink.bodyInk(), 12), 1},
                .radius = 22,
                .shadows = {{withOpacity(Qt::black, dark ? 22 : 6), {0, 8}, 24}}}});
}

QWidget *TagCalloutBuilder::buildSubheadingBanner(QWidget *content, const TextStyle &baseStyle) const
{
    const bool dark = m_options.settings.isDarkMode;
    // A pin drawn from the icon font, which every installation has, in the red of the pushpin emoji.
    auto *pin = new MaterialIcon(
        MaterialIcons::pushPin, baseStyle.fontSize.value_or(16) * 1.25, withOpacity(QColor::fromRgba(0xFFE53935), 65));
    // The white sheen is much weaker in dark mode, 6 against 45 at the start, where the same white
    // would stand out far more. The accent stripe below is a border on the start side alone.
    const RelativeLinearGradient fill {{0, 0}, {1, 0},
        {{0, withOpacity(Qt::white, dark ? 6 : 45)}, {0.5, withOpacity(Qt::white, dark ? 2 : 20)},
            {1, withOpacity(Qt::white, 0)}}};
    return new DecoratedBox(leadingRow(pin, 12, content),
        {.margin = {0, 16, 0, 16},
            .padding = {18, 14, 18, 14},
            .decoration
            = {.gradient = fill, .startBorder = BoxDecoration::Side {QColor::fromRgba(0xFF06B6D4), 4}, .radius = 16}});
}

QWidget *TagCalloutBuilder::buildFlowingCallout(
    const TagCalloutStyle &style, QWidget *content, const TextStyle &baseStyle) const
{
    const QColor bg = m_ink.adaptCalloutBg(style.background);
    // Runs from top to bottom: the full background at the upper edge, down to opacity 10 a tenth
    // of the way, then out to nothing. The border is drawn by a separate fading painter, not by
    // the decoration.
    const RelativeLinearGradient fill {{0, 0}, {0, 1}, {{0, bg}, {0.1, withOpacity(bg, 10)}, {1, transparentOf(bg)}}};
    QWidget *inner = buildFlowingCalloutContent(m_ink.adaptCalloutAccent(style.accent), content, style.icon,
        style.showIcon, m_direction, layoutTextStyle(CalloutLayout::Flowing, style, baseStyle));
    return new DecoratedBox(inner,
        {.margin = {0, 12, 0, 12},
            .padding = {14, 12, 14, 12},
            .decoration = {.gradient = fill, .radius = 16},
            .outline = FadingBorderPainter(style.border, 16, 1)});
}

QWidget *TagCalloutBuilder::buildFlowingCalloutContent(const QColor &accent, QWidget *content, char16_t icon,
    bool showIcon, Qt::LayoutDirection direction, const TextStyle &textStyle) const
{
    CalloutTextStyle::apply(content, textStyle);
    // Without an icon the same widget comes back, restyled in place; no new widget is made.
    if (!showIcon)
        return content;
    if (RichParagraph *paragraph = singleParagraph(content)) {
        // The chip and the gap open the first line, at its top; later lines run beneath the chip.
        const InlineSpan &root = paragraph->span();
        // Order matters: chip, gap, the root span's own text, then its children, which keeps the
        // original reading order behind the chip. The boxes are aligned to the top of the line.
        QList<InlineSpan> runs {
            InlineSpan::embedded(std::make_shared<InlineWidgetBox>(
                std::unique_ptr<QWidget>(buildCalloutIconChip(accent, icon)), InlineBox::Alignment::Top)),
            InlineSpan::embedded(std::make_shared<InlineSpacerBox>(QSizeF(12, 0), InlineBox::Alignment::Top))};
        if (!root.text.isEmpty())
            runs += InlineSpan::plain(root.text);
        runs += root.children;
        auto *flowing = new RichParagraph;
        flowing->setObjectName(u"callout-paragraph"_s);
        // The root span is taken apart, with only its text and children copied, so its own style
        // would be lost unless it were merged into the new base style here.
        flowing->setSpans(runs, textStyle.merge(root.style.value_or(TextStyle {})));
        // The new paragraph starts with default settings, so each of these has to be carried over
        // by hand; a setting added to the paragraph class later needs a line here too.
        flowing->setTextAlign(paragraph->textAlign());
        flowing->setSoftWrap(paragraph->softWrap());
        flowing->setOverflow(paragraph->overflow());
        flowing->setMaxLines(paragraph->maxLines());
        flowing->setTextDirection(paragraph->textDirection().value_or(direction));
        // The content and the paragraph are the same widget, and the root span was read from it.
        // Deleting it must therefore wait until the last setting has been copied.
        delete content;
        return flowing;
    }
    // Content that is not a lone paragraph cannot take the chip into its first line, so it is kept
    // whole.
    return leadingRow(buildCalloutIconChip(accent, icon), 12, content);
}

QWidget *TagCalloutBuilder::buildCalloutIconChip(const QColor &accent, char16_t icon) const
{
    return new CalloutIconChip(accent, icon, m_options.settings.isDarkMode);
}
