/*
 * Lays out and paints styled text with inline boxes on top of a single QTextLayout. The
 * constructor's build() joins the spans into one string and a list of runs that index into it.
 * layout() then calls prepare() to measure boxes and set formats, createLines() to break the text
 * and placeLines() to position lines and boxes. intrinsicSize() goes through the same steps
 * without wrapping and replaces the same lines, so layout() must run again before painting or
 * asking for rectangles at a real width.
 */
#include "app/widgets/rich_text/rich_text_layout.h"

#include "app/utils/text/number_isolation.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextOption>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kDefaultFontSize = 14;
constexpr qreal kUnbounded = 1e6;
const QString kEllipsis = u"…"_s;
// A box is two zero-width spaces: a line may break before the second one and after it, and the second one
// is widened by letter spacing to the width of the box.
const QString kBoxText = u"\u200B\u200B"_s;

// Style sizes are in pixels while fontFor() sets points, which keep fractions that setPixelSize()
// cannot take. At 96 dpi the factor is 96 / 72 = 1.33, so 16 pixels become 12 points. Without a
// screen, 96 dpi is assumed.
qreal pixelsPerPoint()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    return dpi / 72;
}

QFont fontFor(const TextStyle &style)
{
    QFont font;
    QStringList families;
    if (style.fontFamily)
        families << *style.fontFamily;
    if (style.fontFamilyFallback)
        families << *style.fontFamilyFallback;
    if (!families.isEmpty())
        font.setFamilies(families);
    // QFont refuses sizes of zero or less, and the weight below must lie between 1 and 1000, so
    // both are clamped before use.
    const double size = std::clamp(style.fontSize.value_or(kDefaultFontSize), 0.5, 4096.0);
    font.setPointSizeF(size / pixelsPerPoint());
    font.setWeight(QFont::Weight(std::clamp(style.fontWeight.value_or(400), 1, 1000)));
    font.setItalic(style.isItalic());
    if (style.letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    if (style.wordSpacing)
        font.setWordSpacing(*style.wordSpacing);
    return font;
}

QTextCharFormat formatFor(const TextStyle &style, const QFont &font)
{
    QTextCharFormat format;
    // FontPropertiesAll copies every property of the font, including those left at their defaults.
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.color.value_or(QColor(Qt::black)));
    if (style.backgroundColor)
        format.setBackground(*style.backgroundColor);
    return format;
}

// QTextLayout places lines by absolute alignment only; start and end are resolved here.
Qt::Alignment qtAlignment(TextAlign align, Qt::LayoutDirection direction)
{
    const bool rightToLeft = direction == Qt::RightToLeft;
    switch (align) {
    case TextAlign::Left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlign::Right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlign::Center:
        return Qt::AlignHCenter;
    case TextAlign::Justify:
        return Qt::AlignJustify;
    case TextAlign::Start:
        return (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    case TextAlign::End:
        return (rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    }
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

// Strokes one piece of a decoration with the colour of the painter's current pen, which the caller
// sets beforehand.
void strokeDecoration(
    QPainter &painter, qreal left, qreal right, qreal y, qreal thickness, TextStyle::DecorationStyle style)
{
    QPen pen(painter.pen());
    pen.setWidthF(thickness);
    // The default square cap would run past both ends by half the thickness.
    pen.setCapStyle(Qt::FlatCap);
    switch (style) {
    case TextStyle::DecorationStyle::Solid:
    case TextStyle::DecorationStyle::Double:
        pen.setStyle(Qt::SolidLine);
        break;
    case TextStyle::DecorationStyle::Dotted:
        pen.setStyle(Qt::DotLine);
        break;
    case TextStyle::DecorationStyle::Dashed:
        pen.setStyle(Qt::DashLine);
        break;
    case TextStyle::DecorationStyle::Wavy: {
        pen.setStyle(Qt::SolidLine);
        painter.setPen(pen);
        // A thickness of 1 gives an amplitude of 2 and half waves 4 long. From 0 to 10 the arcs
        // cover 0 to 4, 4 to 8 and 8 to 10, in turn above and below y; the last one is shortened
        // to end exactly at the right edge.
        const qreal amplitude = thickness + 1;
        const qreal halfWave = amplitude * 2;
        QPainterPath wave(QPointF(left, y));
        bool up = true;
        for (qreal x = left; x < right; x += halfWave, up = !up) {
            const qreal end = std::min(x + halfWave, right);
            wave.cubicTo(QPointF(x + (end - x) / 3, y + (up ? -amplitude : amplitude)),
                QPointF(x + (end - x) * 2 / 3, y + (up ? -amplitude : amplitude)), QPointF(end, y));
        }
        painter.drawPath(wave);
        return;
    }
    }
    painter.setPen(pen);
    painter.drawLine(QPointF(left, y), QPointF(right, y));
    // Two thicknesses between the centres leave a gap of one thickness between the two strokes.
    if (style == TextStyle::DecorationStyle::Double)
        painter.drawLine(QPointF(left, y + thickness * 2), QPointF(right, y + thickness * 2));
}

} // namespace

RichTextLayout::RichTextLayout(QList<InlineSpan> spans, const TextStyle &defaults, Options options)
    : m_options(options)
{
    // At least one line is kept, because layout() looks up the line at maxLines - 1.
    if (m_options.maxLines)
        m_options.maxLines = std::max(*m_options.maxLines, 1);
    build(spans, defaults);
}

RichTextLayout::~RichTextLayout() = default;

void RichTextLayout::build(const QList<InlineSpan> &spans, const TextStyle &defaults)
{
    for (const StyledRun &styled : flattenSpans(spans, defaults)) {
        Run run;
        run.start = int(m_text.size());
        run.style = styled.style;
        run.font = fontFor(styled.style);
        run.box = styled.box;
        // Only runs with their own line height need the share. A font with ascent 15 and descent 5
        // gives 0.75; the tiny lower bound prevents a division by zero for a font without height.
        if (run.style.height && !run.box) {
            const QFontMetricsF metrics(run.font);
            run.ascentShare = metrics.ascent() / std::max<qreal>(metrics.ascent() + metrics.descent(), 1e-6);
        }
        if (styled.box) {
            m_text += kBoxText;
        } else {
            QString text = styled.text;
            // QTextLayout breaks lines at the separator, not at a newline. One character replaces
            // one, so positions do not shift.
            text.replace(u'\n', QChar::LineSeparator);
            m_text += text;
        }
        run.length = int(m_text.size()) - run.start;
        m_runs.append(std::move(run));
    }
    // Must happen before the QTextLayout is made, since it changes both the text and the run
    // positions.
    if (m_options.direction == Qt::RightToLeft)
        isolateNumbers();
    m_layout = std::make_unique<QTextLayout>(m_text);
    // Otherwise QTextLayout throws away most of its shaping data after endLayout() and has to work
    // it out again to draw.
    m_layout->setCacheEnabled(true);
}

void RichTextLayout::isolateNumbers()
{
    QList<qsizetype> inserted;
    QString isolated = NumberIsolation::isolate(m_text, &inserted);
    if (inserted.isEmpty())
        return;
    // An isolate added where two runs meet joins the run that begins there, unless that run is a box: a box is
    // exactly its two zero-width spaces.
    qsizetype before = 0;
    // The inserted positions are compared with each run's old start, and the run then moves by the
    // number of insertions before it. For runs at 0 and 2 and an insertion at 2, the second run
    // still starts at 2 and takes in the new character. If the second run is a box, it moves to 3
    // and the character goes to the run before it.
    for (Run &run : m_runs) {
        while (before < inserted.size() && (inserted[before] < run.start || (run.box && inserted[before] == run.start)))
            ++before;
        run.start += int(before);
    }
    // Lengths are derived only after all starts have moved: each run reaches to the next start,
    // the last one to the end of the new text.
    for (qsizetype r = 0; r < m_runs.size(); ++r)
        m_runs[r].length = (r + 1 < m_runs.size() ? m_runs[r + 1].start : int(isolated.size())) - m_runs[r].start;
    m_text = std::move(isolated);
}

void RichTextLayout::prepare(qreal width, QTextOption::WrapMode wrap)
{
    // Formats cost a font and a format per run; they change only when a box changes its size.
    bool boxesResized = false;
    for (Run &run : m_runs) {
        if (!run.box)
            continue;
        // Boxes are measured before the formats are made, because a box's width becomes letter
        // spacing in its format.
        const QSizeF size = run.box->layout(width);
        boxesResized = boxesResized || size != run.boxSize;
        run.boxSize = size;
    }
    if (!m_formatsSet || boxesResized) {
        QList<QTextLayout::FormatRange> formats;
        formats.reserve(m_runs.size() * 2);
        for (const Run &run : std::as_const(m_runs)) {
            QTextLayout::FormatRange range {run.start, run.length, formatFor(run.style, run.font)};
            if (run.box) {
                QFont spacer = run.font;
                // The first space gets zero spacing even if the style sets some, so that only the
                // second one carries the width: a box 24 wide advances by 0 and then by 24.
                spacer.setLetterSpacing(QFont::AbsoluteSpacing, 0);
                formats.append({run.start, 1, formatFor(run.style, spacer)});
                spacer.setLetterSpacing(QFont::AbsoluteSpacing, std::max<qreal>(run.boxSize.width(), 0));
                range = {run.start + 1, 1, formatFor(run.style, spacer)};
                range.format.setForeground(Qt::transparent);
            }
            formats.append(range);
        }
        m_layout->setFormats(formats);
        m_formatsSet = true;
    }
    QTextOption option(qtAlignment(m_options.align, m_options.direction));
    option.setTextDirection(m_options.direction);
    option.setWrapMode(wrap);
    option.setUseDesignMetrics(true);
    m_layout->setTextOption(option);
}

void RichTextLayout::layout(qreal width)
{
    width = std::max<qreal>(width, 0);
    // Repeated calls at one width, as from size queries followed by a paint, do no work after the
    // first.
    if (m_laidOutWidth == width)
        return;
    prepare(width, m_options.softWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    // The first pass has no limit, since the number of lines the text needs is only known once all
    // are made. If there are too many, a second pass makes just the allowed ones.
    createLines(width, -1, -1);
    m_exceeded = m_options.maxLines && m_layout->lineCount() > *m_options.maxLines;
    m_ellipsis = m_exceeded && m_options.overflow == Overflow::Ellipsis;
    if (m_exceeded) {
        qreal lastWidth = -1;
        if (m_ellipsis) {
            const QTextLine last = m_layout->lineAt(*m_options.maxLines - 1);
            // The ellipsis is measured in the font of the line's last character. On an empty line
            // the position stays at the line's start.
            const Run *run = runAt(last.textStart() + std::max(last.textLength() - 1, 0));
            const qreal ellipsisWidth = QFontMetricsF(run ? run->font : QFont()).horizontalAdvance(kEllipsis);
            // Keeps room for the ellipsis on the last line: at width 200 with an ellipsis 12 wide,
            // its text is broken at 188.
            lastWidth = std::max<qreal>(width - ellipsisWidth, 0);
        }
        createLines(width, *m_options.maxLines, lastWidth);
    }
    placeLines(width);
    m_laidOutWidth = width;
}

// A negative limit makes lines until the text ends, and a negative last width gives the last line
// the same width as the others. Each call discards the lines made before.
void RichTextLayout::createLines(qreal width, int limit, qreal lastLineWidth)
{
    m_layout->beginLayout();
    for (int count = 0; limit < 0 || count < limit; ++count) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(count == limit - 1 && lastLineWidth >= 0 ? lastLineWidth : width);
    }
    m_layout->endLayout();
}

void RichTextLayout::placeLines(qreal width)
{
    m_lines.clear();
    // A box on a line that the limit cut off must not keep its old rectangle, or paint() would
    // still draw it.
    for (Run &run : m_runs)
        run.boxRect.reset();
    qreal top = 0;
    qsizetype firstRun = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        QTextLine line = m_layout->lineAt(i);
        const int from = line.textStart();
        const int to = from + line.textLength();
        qreal ascent = 0;
        qreal descent = 0;
        bool natural = false;
        // Boxes wait until the text has been measured, because all alignments but Baseline depend
        // on the ascent and descent found so far.
        QList<Run *> boxes;
        // Lines come in text order, so the runs before this line are never looked at again.
        while (firstRun < m_runs.size() && m_runs[firstRun].start + m_runs[firstRun].length <= from)
            ++firstRun;
        for (qsizetype r = firstRun; r < m_runs.size() && m_runs[r].start < to; ++r) {
            Run &run = m_runs[r];
            if (run.box) {
                boxes.append(&run);
            } else if (run.style.height && run.style.fontSize) {
                // A line height is a multiple of the font size, shared above and below the baseline as the
                // font shares its own height.
                const qreal total = *run.style.fontSize * *run.style.height;
                ascent = std::max(ascent, total * run.ascentShare);
                descent = std::max(descent, total * (1 - run.ascentShare));
            } else {
                natural = true;
            }
        }
        // The line's own metrics count when some text has no line height set, and also when the
        // line has only boxes or nothing at all, so an empty line keeps its height.
        if (natural || (ascent == 0 && descent == 0)) {
            ascent = std::max(ascent, line.ascent());
            descent = std::max(descent, line.descent());
        }
        for (const Run *box : std::as_const(boxes)) {
            const qreal h = box->boxSize.height();
            // Grows the line just enough for the box. With ascent 18, descent 6 and a box 30 high,
            // Baseline gives 30 and 6, Top 18 and 12, Bottom 24 and 6, and Middle adds 3 to each
            // side for 21 and 9.
            switch (box->box->alignment()) {
            case InlineBox::Alignment::Baseline:
                ascent = std::max(ascent, h);
                break;
            case InlineBox::Alignment::Top:
                descent = std::max(descent, h - ascent);
                break;
            case InlineBox::Alignment::Bottom:
                ascent = std::max(ascent, h - descent);
                break;
            case InlineBox::Alignment::Middle:
                if (h > ascent + descent) {
                    const qreal extra = (h - ascent - descent) / 2;
                    ascent += extra;
                    descent += extra;
                }
                break;
            }
        }
        const bool ellipsisLine = m_ellipsis && i == m_layout->lineCount() - 1;
        // In right-to-left text the ellipsis stands at the left, so the narrowed last line moves
        // right by the room kept for it: 200 - 188 = 12.
        const qreal x = ellipsisLine && m_options.direction == Qt::RightToLeft ? width - line.width() : 0;
        // QTextLine puts its baseline at its own ascent below its position. With a line ascent of
        // 18 and a font ascent of 15 it is set 3 lower, which brings the baseline to 18.
        line.setPosition(QPointF(x, top + ascent - line.ascent()));
        m_lines.append(Line {i, top, ascent, descent});
        for (Run *box : std::as_const(boxes)) {
            // Spans the second, widened space of the box. This must follow setPosition(), since
            // the values include the line's offset; in right-to-left text the second edge is the
            // smaller one, hence the minimum below.
            const qreal x1 = line.cursorToX(box->start + 1);
            const qreal x2 = line.cursorToX(box->start + 2);
            const qreal h = box->boxSize.height();
            qreal y = top + ascent - h;
            if (box->box->alignment() == InlineBox::Alignment::Top)
                y = top;
            else if (box->box->alignment() == InlineBox::Alignment::Bottom)
                y = top + ascent + descent - h;
            else if (box->box->alignment() == InlineBox::Alignment::Middle)
                y = top + (ascent + descent - h) / 2;
            box->boxRect = QRectF(std::min(x1, x2), y, box->boxSize.width(), h);
        }
        top += ascent + descent;
    }
    m_size = QSizeF(width, top);
}

QSizeF RichTextLayout::intrinsicSize()
{
    // Kept for the object's lifetime, as the spans and options do not change after construction.
    if (m_intrinsicSize)
        return *m_intrinsicSize;
    // One pass gives both: each pass shapes the whole text again, which is most of its cost.
    prepare(kUnbounded, QTextOption::NoWrap);
    createLines(kUnbounded, -1, -1);
    // The line limit is not applied here, so the height covers all lines and there is no ellipsis
    // to draw.
    m_exceeded = false;
    m_ellipsis = false;
    placeLines(kUnbounded);
    qreal widest = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i)
        widest = std::max(widest, m_layout->lineAt(i).naturalTextWidth());
    // Rounded up so that laying out at this width does not wrap for want of a fraction: 120.3
    // becomes 121. Line separators still break the text, so the widest of several lines counts.
    m_intrinsicSize = QSizeF(std::ceil(widest), m_size.height());
    // These lines are no layout at any real width: the next layout() places lines again.
    m_laidOutWidth.reset();
    return *m_intrinsicSize;
}

// A position outside the runs, such as the end of the text, gets the last run; the result is null
// only when there are no runs.
const RichTextLayout::Run *RichTextLayout::runAt(int position) const
{
    for (const Run &run : m_runs) {
        if (position >= run.start && position < run.start + run.length)
            return &run;
    }
    return m_runs.isEmpty() ? nullptr : &m_runs.last();
}

// Takes its height from the placed line rather than from the glyph. A position on no placed line,
// such as one cut off by the line limit, gives an empty rectangle.
QRectF RichTextLayout::characterRect(int position) const
{
    for (const Line &entry : m_lines) {
        const QTextLine line = m_layout->lineAt(entry.index);
        if (position < line.textStart() || position >= line.textStart() + line.textLength())
            continue;
        const qreal x1 = line.cursorToX(position);
        const qreal x2 = line.cursorToX(position + 1);
        return QRectF(std::min(x1, x2), entry.top, std::abs(x2 - x1), entry.ascent + entry.descent);
    }
    return {};
}

QRectF RichTextLayout::lineRect(int index) const
{
    if (index < 0 || index >= m_lines.size())
        return {};
    const Line &entry = m_lines[index];
    const QRectF natural = m_layout->lineAt(entry.index).naturalTextRect();
    return QRectF(natural.left(), entry.top, natural.width(), entry.ascent + entry.descent);
}

QList<QRectF> RichTextLayout::boxRects() const
{
    QList<QRectF> rects;
    for (const Run &run : m_runs) {
        if (run.box && run.boxRect)
            rects.append(*run.boxRect);
    }
    return rects;
}

void RichTextLayout::paint(QPainter &painter, const QPointF &origin) const
{
    // The steps below change the painter's pen and font, so its state is saved for the caller.
    // Boxes are drawn after the text and its decorations and therefore cover them where they
    // overlap.
    painter.save();
    for (const Line &entry : m_lines)
        m_layout->lineAt(entry.index).draw(&painter, origin);
    paintDecorations(painter, origin);
    for (const Run &run : m_runs) {
        if (run.box && run.boxRect)
            run.box->paint(painter, run.boxRect->translated(origin));
    }
    paintEllipsis(painter, origin);
    painter.restore();
}

void RichTextLayout::paintDecorations(QPainter &painter, const QPointF &origin) const
{
    using Decoration = TextStyle::Decoration;
    for (const Run &run : m_runs) {
        if (run.box || !run.style.decoration || run.style.decoration->toInt() == 0)
            continue;
        const QFontMetricsF metrics(run.font);
        const qreal thickness = std::max<qreal>(metrics.lineWidth(), 1) * run.style.decorationThickness.value_or(1);
        const auto style = run.style.decorationStyle.value_or(TextStyle::DecorationStyle::Solid);
        painter.setPen(QPen(run.style.decorationColor.value_or(run.style.color.value_or(QColor(Qt::black)))));
        for (const Line &entry : m_lines) {
            const QTextLine line = m_layout->lineAt(entry.index);
            // The part of the run that lies on this line; a run wrapped over three lines is
            // decorated in three parts.
            const int from = std::max(run.start, line.textStart());
            const int to = std::min(run.start + run.length, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal baseline = origin.y() + line.y() + line.ascent();
            // Each glyph run gets its own stroke, so a range that falls apart visually in
            // mixed-direction text is not joined across the text in between.
            for (const QGlyphRun &glyphs : line.glyphRuns(from, to - from)) {
                const QRectF bounds = glyphs.boundingRect().translated(origin);
                if (run.style.decoration->testFlag(Decoration::Underline))
                    strokeDecoration(
                        painter, bounds.left(), bounds.right(), baseline + metrics.underlinePos(), thickness, style);
                if (run.style.decoration->testFlag(Decoration::Overline))
                    strokeDecoration(painter, bounds.left(), bounds.right(), baseline - metrics.ascent() + thickness,
                        thickness, style);
                if (run.style.decoration->testFlag(Decoration::LineThrough))
                    strokeDecoration(
                        painter, bounds.left(), bounds.right(), baseline - metrics.strikeOutPos(), thickness, style);
            }
        }
    }
}

void RichTextLayout::paintEllipsis(QPainter &painter, const QPointF &origin) const
{
    if (!m_ellipsis || m_lines.isEmpty())
        return;
    const QTextLine line = m_layout->lineAt(m_lines.last().index);
    const Run *run = runAt(line.textStart() + std::max(line.textLength() - 1, 0));
    if (!run)
        return;
    const QFontMetricsF metrics(run->font);
    const QRectF natural = line.naturalTextRect();
    // Follows the end of the text in reading direction: its left edge less the ellipsis width in
    // right-to-left text, its right edge otherwise. layout() has kept this room free.
    const qreal x = m_options.direction == Qt::RightToLeft ? natural.left() - metrics.horizontalAdvance(kEllipsis)
                                                           : natural.right();
    painter.setFont(run->font);
    painter.setPen(run->style.color.value_or(QColor(Qt::black)));
    painter.drawText(QPointF(origin.x() + x, origin.y() + line.y() + line.ascent()), kEllipsis);
}
