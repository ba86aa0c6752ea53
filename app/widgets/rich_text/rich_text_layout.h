#pragma once

#include "app/models/segments/inline_span.h"
#include "app/models/segments/text_align.h"
#include "app/theme/text_style.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <optional>

class QPainter;

// A paragraph of styled spans laid out with QTextLayout: wrapping, alignment, direction, a line limit with an
// optional ellipsis, per-style line heights, decorations and inline boxes. No widget: the rich paragraph
// widget draws one, and boxes that hold text lay out their own.
class RichTextLayout {
public:
    enum class Overflow { Clip, Ellipsis };

    struct Options {
        TextAlign align = TextAlign::Start;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::optional<int> maxLines;
        Overflow overflow = Overflow::Clip;
        bool softWrap = true;
    };

    // `defaults` fills what the spans' styles leave absent (family, size, colour); it should set all three.
    RichTextLayout(QList<InlineSpan> spans, const TextStyle &defaults, Options options);
    ~RichTextLayout();
    RichTextLayout(const RichTextLayout &) = delete;
    RichTextLayout &operator=(const RichTextLayout &) = delete;

    // Lays the paragraph out in `width` logical pixels (nothing to do when the last layout had that width); the
    // queries below describe the last layout.
    void layout(qreal width);
    // The paragraph when nothing wraps: the width of its widest line and the height of all its lines, measured
    // once.
    QSizeF intrinsicSize();

    QSizeF size() const { return m_size; }
    int lineCount() const { return int(m_lines.size()); }
    bool didExceedMaxLines() const { return m_exceeded; }
    // The laid-out text: each run's text with line breaks as U+2028, two zero-width spaces per box and, right to
    // left, its numbers isolated (NumberIsolation).
    const QString &text() const { return m_text; }
    // The rectangle of one character of text(), at its line's full height.
    QRectF characterRect(int position) const;
    QRectF lineRect(int line) const;
    // Where each box was placed, in the order of the spans.
    QList<QRectF> boxRects() const;

    void paint(QPainter &painter, const QPointF &origin) const;

private:
    struct Run {
        int start = 0;
        int length = 0;
        TextStyle style;
        QFont font;
        std::shared_ptr<InlineBox> box;
        QSizeF boxSize;
        std::optional<QRectF> boxRect;
        qreal ascentShare = 0.8; // of a line height given by the style, the part above the baseline
    };

    struct Line {
        int index = 0; // into the QTextLayout's lines
        qreal top = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };

    void build(const QList<InlineSpan> &spans, const TextStyle &defaults);
    // Right to left, numbers are wrapped in isolates so that their digits and groups read left to right.
    void isolateNumbers();
    // Sizes the boxes for `width` and hands QTextLayout the formats and options.
    void prepare(qreal width, QTextOption::WrapMode wrap);
    void createLines(qreal width, int limit, qreal lastLineWidth);
    void placeLines(qreal width);
    const Run *runAt(int position) const;
    void paintDecorations(QPainter &painter, const QPointF &origin) const;
    void paintEllipsis(QPainter &painter, const QPointF &origin) const;

    Options m_options;
    QList<Run> m_runs;
    QString m_text;
    std::unique_ptr<QTextLayout> m_layout;
    QList<Line> m_lines;
    QSizeF m_size;
    bool m_exceeded = false;
    bool m_ellipsis = false;
    bool m_formatsSet = false;
    std::optional<qreal> m_laidOutWidth;
    std::optional<QSizeF> m_intrinsicSize;
};
