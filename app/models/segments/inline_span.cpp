/*
 * Builds span trees and reads them back as flat runs or plain text. Both readings go depth first,
 * a span's own text before its children, and flattening hands the merged style down at each level.
 * joinedRuns works on the flattened result, so it sees final styles, not those written in the
 * tree.
 */
#include "app/models/segments/inline_span.h"

#include <algorithm>

namespace {

void flattenInto(const InlineSpan &span, const TextStyle &inherited, QList<StyledRun> &out)
{
    const TextStyle style = span.style ? span.style->inheritFrom(inherited) : inherited;
    // A box makes the span a leaf: text and children set beside it are ignored, here and in
    // appendText.
    if (span.box) {
        out.append(StyledRun {{}, style, span.box});
        return;
    }
    if (!span.text.isEmpty())
        out.append(StyledRun {span.text, style, nullptr});
    for (const InlineSpan &child : span.children)
        flattenInto(child, style, out);
}

void appendText(const InlineSpan &span, QString &out)
{
    if (span.box)
        return;
    out += span.text;
    for (const InlineSpan &child : span.children)
        appendText(child, out);
}

} // namespace

InlineSpan InlineSpan::plain(QString text, std::optional<TextStyle> style)
{
    return InlineSpan {std::move(text), std::move(style), {}, nullptr};
}

InlineSpan InlineSpan::group(QList<InlineSpan> children, std::optional<TextStyle> style)
{
    return InlineSpan {{}, std::move(style), std::move(children), nullptr};
}

InlineSpan InlineSpan::embedded(std::shared_ptr<InlineBox> box)
{
    return InlineSpan {{}, std::nullopt, {}, std::move(box)};
}

// Boxes are compared by pointer, so two separately made boxes with the same content are unequal.
bool InlineSpan::operator==(const InlineSpan &other) const
{
    return text == other.text && style == other.style && box == other.box
        && std::equal(children.begin(), children.end(), other.children.begin(), other.children.end());
}

QList<StyledRun> flattenSpans(const QList<InlineSpan> &spans, const TextStyle &inherited)
{
    QList<StyledRun> out;
    for (const InlineSpan &span : spans)
        flattenInto(span, inherited, out);
    return out;
}

QList<StyledRun> joinedRuns(const QList<InlineSpan> &spans, const TextStyle &inherited)
{
    QList<StyledRun> out;
    for (StyledRun &run : flattenSpans(spans, inherited)) {
        // A box is never joined and also keeps the texts on either side of it apart, even when
        // their styles are equal.
        if (!out.isEmpty() && !run.box && !out.last().box && out.last().style == run.style)
            out.last().text += run.text;
        else
            out.append(std::move(run));
    }
    return out;
}

QString spanText(const QList<InlineSpan> &spans)
{
    QString out;
    for (const InlineSpan &span : spans)
        appendText(span, out);
    return out;
}
