/*
 * Merges a layout's text style into copies of span trees and hands the results to the text widgets
 * under a content widget. The root style from before the merge is kept as the base, because runs
 * are compared with it to tell a repeated value from one of their own. Widgets that are not
 * paragraphs are reached only through the font and palette set on the content widget.
 */
#include "app/widgets/segments/callout_text_style.h"

#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QWidget>

namespace {

// The four fields a layout's text style applies.
template<typename Visit>
void forEachAppliedField(TextStyle &style, const TextStyle &layout, const TextStyle &base, Visit visit)
{
    // Each visit gets the field to change, the layout's value and the base's value, so both
    // callers share one list of fields.
    visit(style.color, layout.color, base.color);
    visit(style.fontSize, layout.fontSize, base.fontSize);
    visit(style.height, layout.height, base.height);
    visit(style.fontFamily, layout.fontFamily, base.fontFamily);
}

TextStyle restyledRoot(const std::optional<TextStyle> &root, const TextStyle &layout)
{
    TextStyle style = root.value_or(TextStyle {});
    const TextStyle base = style;
    // The root takes each value the layout sets, even where it had none; fields the layout leaves
    // empty stay as they were.
    forEachAppliedField(style, layout, base, [](auto &field, const auto &value, const auto &) {
        if (value)
            field = value;
    });
    return style;
}

InlineSpan restyledRuns(const InlineSpan &span, const TextStyle &layout, const TextStyle &base)
{
    if (span.isEmbedded())
        return span;
    InlineSpan copy = span;
    if (copy.style) {
        // With a base size of 18 and a layout size of 15, a run of 18 becomes 15, a run of 24
        // stays 24, and a run without a size stays without one.
        forEachAppliedField(*copy.style, layout, base, [](auto &field, const auto &value, const auto &inherited) {
            if (value && field && field == inherited)
                field = value;
        });
    }
    // The base is passed down unchanged, so deeper runs are compared with the root too, not with
    // their parent.
    for (InlineSpan &child : copy.children)
        child = restyledRuns(child, layout, base);
    return copy;
}

} // namespace

InlineSpan CalloutTextStyle::restyle(const InlineSpan &root, const TextStyle &layoutStyle)
{
    const TextStyle base = root.style.value_or(TextStyle {});
    InlineSpan copy = root;
    copy.style = restyledRoot(root.style, layoutStyle);
    for (InlineSpan &child : copy.children)
        child = restyledRuns(child, layoutStyle, base);
    return copy;
}

void CalloutTextStyle::apply(QWidget *content, const TextStyle &layoutStyle)
{
    if (content == nullptr)
        return;
    if (layoutStyle.color) {
        QPalette palette = content->palette();
        palette.setColor(QPalette::WindowText, *layoutStyle.color);
        content->setPalette(palette);
    }
    if (layoutStyle.fontSize || layoutStyle.fontFamily) {
        QFont font = content->font();
        if (layoutStyle.fontFamily)
            font.setFamily(*layoutStyle.fontFamily);
        // QFont does not accept a pixel size of 0, so a size such as 0.4, which rounds to 0,
        // becomes 1.
        if (layoutStyle.fontSize)
            font.setPixelSize(qMax(1, qRound(*layoutStyle.fontSize)));
        content->setFont(font);
    }
    // findChildren() leaves out the widget it is called on, so content is added by hand.
    QList<QWidget *> widgets {content};
    widgets += content->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // A ZazeText is also a RichParagraph, so it has to be tested first.
        if (auto *text = dynamic_cast<ZazeText *>(widget)) {
            // A ZazeText rebuilds its spans from its source whenever the settings change: restyle the source.
            const TextStyle base = text->baseStyle().value_or(TextStyle {});
            const std::optional<InlineSpan> span = text->textSpan();
            // base was read before this call replaces it; the runs below still need the old
            // values.
            text->setBaseStyle(restyledRoot(text->baseStyle(), layoutStyle));
            if (span)
                text->setTextSpan(restyledRuns(*span, layoutStyle, base));
        } else if (auto *paragraph = dynamic_cast<RichParagraph *>(widget)) {
            paragraph->setSpan(restyle(paragraph->span(), layoutStyle));
        }
    }
}
