/*
 * Scatters faint dots and short strokes over a box, at places drawn from a deterministic number
 * sequence. Each paint computes the grain again from a fresh sequence, so equal sizes give equal
 * results. Positions scale with the box; dot radii and stroke lengths do not.
 */
#include "app/widgets/reader/paper_grain_painter.h"

#include "app/utils/reader/reader_palette.h"

#include <QPainter>

namespace {

// A linear congruential sequence in [0, 1]; restarts from its seed for every grain.
class GrainSequence {
public:
    double next()
    {
        // The state stays below 2^31, so the product fits in 64 bits, and dividing by 2^31 - 1
        // lets the largest state give exactly 1. The first call reaches 78628734, about 0.0366.
        m_state = (m_state * 1103515245ULL + 12345ULL) % 2147483648ULL;
        return double(m_state) / 2147483647.0;
    }

private:
    quint64 m_state = 1337;
};

} // namespace

PaperGrainPainter::PaperGrainPainter(bool dark, QColor grain)
    : m_dark(dark)
    , m_grain(grain)
{
}

PaperGrainPainter::Grain PaperGrainPainter::grainFor(QSizeF size)
{
    GrainSequence random;
    Grain grain;
    grain.dots.reserve(48);
    // Each dot takes three numbers, in the order x, y, radius; adding or reordering a draw moves
    // everything after it. Radii run from 0.45 to 1.1.
    for (int i = 0; i < 48; ++i) {
        const double x = random.next() * size.width();
        const double y = random.next() * size.height();
        const double radius = random.next() * 0.65 + 0.45;
        grain.dots.append({QPointF(x, y), radius});
    }
    grain.fibres.reserve(22);
    for (int i = 0; i < 22; ++i) {
        const double x1 = random.next() * size.width();
        const double y1 = random.next() * size.height();
        // Subtracting 0.5 centres the offset: a fibre reaches at most 4.5 across and 2 down,
        // either way, and may cross the box's edge.
        const double x2 = x1 + (random.next() - 0.5) * 9;
        const double y2 = y1 + (random.next() - 0.5) * 4;
        grain.fibres.append(QLineF(x1, y1, x2, y2));
    }
    return grain;
}

void PaperGrainPainter::paint(QPainter &painter, QSizeF size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const Grain grain = grainFor(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ReaderPalette::at(m_grain, m_dark ? 0.02 : 0.016));
    for (const Dot &dot : grain.dots)
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ReaderPalette::at(m_grain, m_dark ? 0.016 : 0.013), 0.6));
    painter.drawLines(grain.fibres);
    painter.restore();
}

bool PaperGrainPainter::shouldRepaint(const PaperGrainPainter &old) const
{
    return old.m_dark != m_dark || old.m_grain != m_grain;
}
