/*
 * Covers a widget with a still picture whose opacity runs from 1 to 0, repainting at each step.
 * The picture has to be taken before the widget's content changes.
 */
#include "app/widgets/authors/author_fade_overlay.h"

#include <QPainter>

AuthorFadeOverlay::AuthorFadeOverlay(QPixmap picture, std::chrono::milliseconds duration, QWidget *over)
    : QWidget(over)
    , m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("author-circles-fade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(over->rect());
    m_fade.setDuration(int(duration.count()));
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    // Deletion waits for the event loop, because the animation sending this signal is a member and
    // would otherwise be destroyed in the middle of its own call.
    connect(&m_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    raise();
    show();
    m_fade.start();
}

void AuthorFadeOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_picture);
}
