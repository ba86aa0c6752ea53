#include "app/widgets/rich_text/inline_widget_box.h"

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
    m_widget->render(&painter, rect.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
}
