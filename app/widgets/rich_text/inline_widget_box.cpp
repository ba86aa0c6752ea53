#include "app/widgets/rich_text/inline_widget_box.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QThread>
#include <algorithm>

void InlineWidgetBox::LaterDelete::operator()(QWidget *widget) const
{
    // Spans are values: the last copy may go on another thread, and a widget is deleted on its own.
    if (widget->thread() == QThread::currentThread())
        delete widget;
    else
        widget->deleteLater();
}

InlineWidgetBox::InlineWidgetBox(std::unique_ptr<QWidget> widget, Alignment alignment)
    : m_widget(widget.release())
    , m_alignment(alignment)
{
    m_widget->setAttribute(Qt::WA_DontShowOnScreen);
}

InlineWidgetBox::~InlineWidgetBox() = default;

QSizeF InlineWidgetBox::layout(qreal maxWidth)
{
    m_widget->ensurePolished();
    if (QLayout *layout = m_widget->layout())
        layout->activate();
    const QSize hint = m_widget->sizeHint()
                           .expandedTo(m_widget->minimumSizeHint())
                           .expandedTo(m_widget->minimumSize())
                           .boundedTo(m_widget->maximumSize());
    const int width = std::max(0, std::min(hint.width(), int(maxWidth)));
    const int height = m_widget->hasHeightForWidth() ? m_widget->heightForWidth(width) : hint.height();
    m_widget->resize(width, std::max(height, 0));
    return QSizeF(m_widget->size());
}

void InlineWidgetBox::paint(QPainter &painter, const QRectF &rect)
{
    if (m_widget->size() != rect.size().toSize())
        m_widget->resize(rect.size().toSize());
    if (m_widget->size().isEmpty())
        return;
    // Drawn into a picture of its own first: the paragraph paints inside its own paint event, where a widget
    // rendered onto the paragraph's painter gets no painter of its own and its paint event draws nothing.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
    QImage picture((QSizeF(m_widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    m_widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.drawImage(rect.topLeft().toPoint(), picture);
}
