#pragma once

#include <QColor>
#include <QPushButton>

class QVariantAnimation;

// A category chip of the media hub: dark with white text when selected, the panel's colours otherwise; a change of
// choice fades over 180 ms, at once under reduced motion or while the chip is not shown.
class MediaHubCategoryChip : public QPushButton {
public:
    struct Colors {
        QColor panel;
        QColor text;
        QColor border;
    };

    MediaHubCategoryChip(Colors colors, bool selected, QWidget *parent = nullptr);
    // Eases from the choice it had to the one it has now.
    void fadeFrom(bool wasSelected);
    QVariantAnimation *animation() const { return m_animation; }

private:
    void paintFill(qreal selectedness);

    Colors m_colors;
    QVariantAnimation *m_animation;
};
