#include "app/widgets/read_aloud/read_aloud_crystal_painter.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QColor crystalColor(QRgb rgb, double opacity)
{
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlphaF(float(opacity));
    return colour;
}

// Qt counts arc angles counter-clockwise in sixteenths of a degree; the painter's angles run clockwise in radians.
int qtAngle(double clockwiseRadians)
{
    return int(std::lround(-clockwiseRadians * 180.0 / std::numbers::pi * 16.0));
}

} // namespace

double ReadAloudCrystalPainter::ringFraction(double progress)
{
    return std::clamp(progress, kMinimumRingFraction, 1.0);
}

double ReadAloudCrystalPainter::spinnerStart(double spin)
{
    return spin * 2 * std::numbers::pi - std::numbers::pi / 2;
}

void ReadAloudCrystalPainter::paint(QPainter &painter, QSizeF size) const
{
    const double radius = std::min(size.width(), size.height()) / 2;
    if (radius <= 0)
        return;
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintFace(painter, centre, radius);
    if (drawsRing())
        paintRing(painter, centre, radius);
    else if (drawsSpinner())
        paintSpinner(painter, centre, radius);
    painter.restore();
}

void ReadAloudCrystalPainter::paintFace(QPainter &painter, QPointF centre, double radius) const
{
    const bool dark = m_look.isDark;
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    painter.save();
    painter.setClipPath(circle);

    // The body: deep at the rim, lit towards the upper left, so that white glyphs read on it in both themes.
    QRadialGradient body(centre + QPointF(-radius * 0.35, -radius * 0.45), radius * 1.55);
    body.setColorAt(0.0, dark ? crystalColor(0x64748B, 0.92) : crystalColor(0x60A5FA, 0.9));
    body.setColorAt(0.55, dark ? crystalColor(0x1E293B, 0.94) : crystalColor(0x2563EB, 0.92));
    body.setColorAt(1.0, dark ? crystalColor(0x0B1120, 0.96) : crystalColor(0x1E3A8A, 0.95));
    painter.fillPath(circle, body);

    // A soft highlight in the upper left and a faint glow rising from the bottom.
    QRadialGradient highlight(centre + QPointF(-radius * 0.32, -radius * 0.5), radius * 0.75);
    highlight.setColorAt(0.0, crystalColor(0xFFFFFF, dark ? 0.28 : 0.45));
    highlight.setColorAt(1.0, crystalColor(0xFFFFFF, 0.0));
    painter.fillPath(circle, highlight);
    QRadialGradient under(centre + QPointF(0, radius * 0.9), radius * 0.8);
    under.setColorAt(0.0, dark ? crystalColor(0xF59E0B, 0.22) : crystalColor(0x93C5FD, 0.35));
    under.setColorAt(1.0, crystalColor(0xFFFFFF, 0.0));
    painter.fillPath(circle, under);
    painter.restore();

    // The rim and the gloss arc over the upper left.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(crystalColor(0xFFFFFF, dark ? 0.26 : 0.5), std::max(1.0, radius * 0.04)));
    painter.drawEllipse(centre, radius - 0.75, radius - 0.75);
    const double glossRadius = radius * 0.74;
    QPen gloss(crystalColor(0xFFFFFF, dark ? 0.22 : 0.38), radius * 0.07, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(gloss);
    const QRectF glossBox(centre.x() - glossRadius, centre.y() - glossRadius, 2 * glossRadius, 2 * glossRadius);
    painter.drawArc(glossBox, qtAngle(std::numbers::pi * 1.08), qtAngle(std::numbers::pi * 0.34));
}

void ReadAloudCrystalPainter::paintRing(QPainter &painter, QPointF centre, double radius) const
{
    const double stroke = std::max(2.0, radius * 0.1);
    const double ringRadius = radius - stroke / 2 - radius * 0.08;
    const QRectF box(centre.x() - ringRadius, centre.y() - ringRadius, 2 * ringRadius, 2 * ringRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(crystalColor(0xFFFFFF, 0.2), stroke));
    painter.drawEllipse(box);
    const double sweep = ringFraction(*m_look.progress) * 2 * std::numbers::pi;
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, qtAngle(-std::numbers::pi / 2), qtAngle(sweep));
}

void ReadAloudCrystalPainter::paintSpinner(QPainter &painter, QPointF centre, double radius) const
{
    const double stroke = std::max(2.0, radius * 0.09);
    const double arcRadius = radius - stroke / 2 - radius * 0.08;
    const QRectF box(centre.x() - arcRadius, centre.y() - arcRadius, 2 * arcRadius, 2 * arcRadius);
    const double start = spinnerStart(m_look.spin);
    const double sweep = kSpinnerSweepTurns * 2 * std::numbers::pi;
    // The arc runs clockwise from its faint tail to its bright head; the conical gradient runs counter-clockwise
    // from the head, so it starts bright there and fades back along the arc to the tail.
    QConicalGradient fade(centre, -(start + sweep) * 180.0 / std::numbers::pi);
    fade.setColorAt(0.0, crystalColor(0xFFFFFF, 0.98));
    fade.setColorAt(kSpinnerSweepTurns / 2, crystalColor(0xFFFFFF, 0.8));
    fade.setColorAt(kSpinnerSweepTurns, crystalColor(0xFFFFFF, 0.12));
    fade.setColorAt(1.0, crystalColor(0xFFFFFF, 0.0));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(fade), stroke, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(box, qtAngle(start), qtAngle(sweep));
}
