/*
 * Lays out one child inside a margin, padding and borders, and paints shadows, fill, borders and
 * outline behind it. updateMargins() adds all the insets into the layout's margins, while
 * paintedRect() takes off only the margin, so the painting reaches under padding and borders. With
 * clipContent set, the child is masked to the same rounded shape, and the mask is rebuilt when the
 * box is resized or the child moves or changes size.
 */
#include "app/widgets/segments/decorated_box.h"

#include "app/widgets/kit/kit_painting.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

DecoratedBox::DecoratedBox(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // Writes to layout(), so the layout has to be installed first.
    updateMargins();
    if (child != nullptr) {
        layout->addWidget(child);
        if (m_options.clipContent)
            child->installEventFilter(this);
    }
}

void DecoratedBox::updateMargins()
{
    QMargins inset = m_options.margin + m_options.padding;
    const BoxDecoration &decoration = m_options.decoration;
    if (decoration.border) {
        // Layout margins are whole pixels: a border of 1.5 takes 2, so the child does not cover
        // it.
        const int width = qCeil(decoration.border->width);
        inset += QMargins(width, width, width, width);
    }
    // Layout margins are not mirrored: the start side is chosen here.
    if (decoration.startBorder) {
        const int width = qCeil(decoration.startBorder->width);
        // With a padding of 10 and a start border of 3, the left inset is 13 in left-to-right
        // text, and the right one is 13 in right-to-left text.
        if (layoutDirection() == Qt::RightToLeft)
            inset.setRight(inset.right() + width);
        else
            inset.setLeft(inset.left() + width);
    }
    layout()->setContentsMargins(inset);
}

void DecoratedBox::changeEvent(QEvent *event)
{
    // A change of direction moves the start border to the other side, and its inset must follow.
    if (event->type() == QEvent::LayoutDirectionChange)
        updateMargins();
    QWidget::changeEvent(event);
}

QRectF DecoratedBox::paintedRect() const
{
    return QRectF(rect().marginsRemoved(m_options.margin));
}

void DecoratedBox::paintEvent(QPaintEvent *)
{
    const QRectF box = paintedRect();
    if (box.isEmpty())
        return;
    const BoxDecoration &decoration = m_options.decoration;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitPainting::paintShadows(painter, box, decoration.radius, decoration.shadows);
    QPainterPath shape;
    shape.addRoundedRect(box, decoration.radius, decoration.radius);
    // A gradient takes precedence when a colour is set as well.
    if (decoration.gradient)
        painter.fillPath(shape, decoration.gradient->over(box));
    else if (decoration.color)
        painter.fillPath(shape, *decoration.color);
    if (const auto &side = decoration.startBorder) {
        // One side only: a strip along the start edge, bent with the corners.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // QRectF's right() is the true edge, so in a right-to-left box from 0 to 200 a strip of 4
        // runs from 196 to 200.
        const QRectF strip(rtl ? box.right() - side->width : box.left(), box.top(), side->width, box.height());
        // The saved state keeps the clip from cutting into the border and outline drawn later.
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(strip, side->color);
        painter.restore();
    }
    if (const auto &side = decoration.border) {
        // A stroke is centred on its path; moved in by half its width, it stays inside the box.
        const qreal inset = side->width / 2;
        QPainterPath outline;
        outline.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), decoration.radius, decoration.radius);
        painter.setPen(QPen(side->color, side->width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    // The outline is drawn under the child; the padding keeps the two apart.
    if (m_options.outline) {
        // The outline painter draws from (0, 0), so the origin moves to the painted box. Nothing
        // is painted afterwards, so it is not moved back.
        painter.translate(box.topLeft());
        m_options.outline->paint(painter, box.size());
    }
}

void DecoratedBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateClip();
}

bool DecoratedBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        updateClip();
    return QWidget::eventFilter(watched, event);
}

void DecoratedBox::updateClip()
{
    if (!m_options.clipContent || m_child == nullptr)
        return;
    const qreal radius = m_options.decoration.radius;
    QPainterPath shape;
    // A mask uses the child's coordinates: without a margin, a child at (24, 16) has the box's
    // corner at (-24, -16).
    shape.addRoundedRect(paintedRect().translated(-QPointF(m_child->pos())), radius, radius);
    m_child->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
