#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

// The faint grain over every book page: dots and short fibres from a fixed-seed sequence, so the grain is the
// same on every page and every frame and a turning page never shimmers.
class PaperGrainPainter {
public:
    struct Dot {
        QPointF centre;
        double radius = 0;
    };
    struct Grain {
        QList<Dot> dots;
        QList<QLineF> fibres;
    };

    PaperGrainPainter(bool dark, QColor grain);

    // The grain of a box of `size`: 48 dots, then 22 fibres.
    static Grain grainFor(QSizeF size);

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const PaperGrainPainter &old) const;

private:
    bool m_dark;
    QColor m_grain;
};
