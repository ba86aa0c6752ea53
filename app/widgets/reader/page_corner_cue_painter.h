#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

// The small turned-up corner at the bottom outer corner of every page but the last, inviting a turn. Right to
// left it is the exact mirror image, in the bottom-left corner.
class PageCornerCuePainter {
public:
    static constexpr double kSize = 26;

    PageCornerCuePainter(QColor paper, bool dark, bool rightToLeft);

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const PageCornerCuePainter &old) const;

private:
    QColor m_paper;
    bool m_dark;
    bool m_rightToLeft;
};
