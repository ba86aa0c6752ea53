#pragma once

#include <QAbstractAnimation>
#include <QVariantAnimation>
#include <QWidget>

// Holds every easing under way in the widget at its middle, for a picture of a change half done (the same piece
// at rest is drawn beside it). The easings follow the desktop's reduced motion, which the gallery leaves off.
inline void holdEasingsHalfway(QWidget *root)
{
    for (QVariantAnimation *easing : root->findChildren<QVariantAnimation *>()) {
        if (easing->state() != QAbstractAnimation::Running)
            continue;
        easing->pause();
        easing->setCurrentTime(easing->duration() / 2);
    }
}
