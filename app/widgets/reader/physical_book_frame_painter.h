#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <optional>

class QPainter;

// The hardcover book around the pages of page mode: the cover, its outline and highlight, the page block's edges
// (read leaves on the spine side, unread ones on the outer side, thicker as the book goes on) and the head- and
// tailband. The spine is on the left, on the right when the book reads right to left.
class PhysicalBookFramePainter {
public:
    // How far the page view sits inside the frame.
    static constexpr double kInsetSpine = 11;
    static constexpr double kInsetOuter = 12;
    static constexpr double kInsetTop = 5;
    static constexpr double kInsetBottom = 10;

    struct Leaves {
        double readDepth = 0;
        double unreadDepth = 0;
        QRectF bottom;
        QRectF outer;
        QRectF spine;
    };

    PhysicalBookFramePainter(QColor paper, bool dark, bool rightToLeft, double progress);

    // The leaves' edges in a frame of `size`; none when the page block has no room.
    static std::optional<Leaves> leaves(QSizeF size, double progress, bool rightToLeft);

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const PhysicalBookFramePainter &old) const;

private:
    QColor m_paper;
    bool m_dark;
    bool m_rightToLeft;
    double m_progress;
};
