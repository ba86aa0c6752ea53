/*
 * Paints a gradient disc and keeps one child widget, the face, inset within it, so that only the
 * rim shows as a ring. The face is placed again at each resize.
 */
#include "app/widgets/authors/author_portrait_ring.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

AuthorPortraitRing::AuthorPortraitRing(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("author-portrait"));
}

// Takes ownership of the face and deletes the one before it later, from the event loop. Null
// leaves the disc bare, and passing the current face again changes nothing, so it is not deleted
// while in use.
void AuthorPortraitRing::setFace(QWidget *face)
{
    if (m_face == face)
        return;
    if (m_face)
        m_face->deleteLater();
    m_face = face;
    if (m_face) {
        m_face->setParent(this);
        m_face->show();
    }
    placeFace();
}

void AuthorPortraitRing::placeFace()
{
    if (!m_face)
        return;
    const QRect inner = rect().adjusted(kRing, kRing, -kRing, -kRing);
    m_face->setGeometry(inner);
}

void AuthorPortraitRing::resizeEvent(QResizeEvent *)
{
    placeFace();
}

void AuthorPortraitRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ring(rect().topLeft(), rect().bottomRight());
    ring.setColorAt(0, QColor(0xFF3E8E5E));
    ring.setColorAt(1, QColor(0xFFD4A73C));
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, ring);
}
