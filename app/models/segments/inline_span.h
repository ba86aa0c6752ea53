#pragma once

#include "app/models/segments/inline_box.h"
#include "app/theme/text_style.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One node of a styled text tree: its own text (drawn before its children), a style merged over the style of
// its parent, and child spans; or, instead, an embedded box. Spans are values; copies share the box.
struct InlineSpan {
    QString text;
    std::optional<TextStyle> style;
    QList<InlineSpan> children;
    std::shared_ptr<InlineBox> box;

    static InlineSpan plain(QString text, std::optional<TextStyle> style = std::nullopt);
    static InlineSpan group(QList<InlineSpan> children, std::optional<TextStyle> style = std::nullopt);
    static InlineSpan embedded(std::shared_ptr<InlineBox> box);

    bool isEmbedded() const { return box != nullptr; }

    // Written out: a defaulted comparison of a type that holds a list of itself is not seen by QList.
    bool operator==(const InlineSpan &other) const;
};

// A leaf of a span tree with the style it is drawn in: a text, or an embedded box (its text is empty).
struct StyledRun {
    QString text;
    TextStyle style;
    std::shared_ptr<InlineBox> box;

    bool operator==(const StyledRun &) const = default;
};

// The leaves of a span tree in reading order, each with its own style merged over its ancestors' and
// `inherited`. Empty texts are left out.
QList<StyledRun> flattenSpans(const QList<InlineSpan> &spans, const TextStyle &inherited = {});
// The same, with neighbouring texts of equal style joined into one run.
QList<StyledRun> joinedRuns(const QList<InlineSpan> &spans, const TextStyle &inherited = {});
// The concatenated text of a span tree; embedded boxes add nothing.
QString spanText(const QList<InlineSpan> &spans);
