#include "app/widgets/kit/ai_chat_bubble.h"

#include <QEvent>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr qreal kRadius = 20;
constexpr qreal kTightRadius = 5;

// The bubble's box. Its sides are absolute: the reader's own bubble sits on the right with its bottom-right
// corner tight, the other on the left with its bottom-left corner tight, whatever the text direction.
class BubbleBox : public QWidget {
public:
    BubbleBox(bool mine, QWidget *parent)
        : QWidget(parent)
        , m_mine(mine)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor fill = m_mine ? QColor(0xFFDCEBDD) : QColor(0xFFFFFFFF);
        const QColor border = m_mine ? QColor(0xFFCADFCD) : QColor(0xFFE4E8DF);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal bottomLeft = m_mine ? kRadius : kTightRadius;
        const qreal bottomRight = m_mine ? kTightRadius : kRadius;
        QPainterPath path;
        path.moveTo(box.left() + kRadius, box.top());
        path.lineTo(box.right() - kRadius, box.top());
        path.arcTo(QRectF(box.right() - 2 * kRadius, box.top(), 2 * kRadius, 2 * kRadius), 90, -90);
        path.lineTo(box.right(), box.bottom() - bottomRight);
        path.arcTo(QRectF(box.right() - 2 * bottomRight, box.bottom() - 2 * bottomRight, 2 * bottomRight,
                       2 * bottomRight),
            0, -90);
        path.lineTo(box.left() + bottomLeft, box.bottom());
        path.arcTo(
            QRectF(box.left(), box.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
        path.lineTo(box.left(), box.top() + kRadius);
        path.arcTo(QRectF(box.left(), box.top(), 2 * kRadius, 2 * kRadius), 180, -90);
        path.closeSubpath();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawPath(path);
    }

private:
    bool m_mine;
};

} // namespace

AiChatBubble::AiChatBubble(QWidget *child, bool mine, QWidget *footer, QWidget *parent)
    : QWidget(parent)
    , m_mine(mine)
    , m_box(new BubbleBox(mine, this))
{
    m_box->setObjectName(QStringLiteral("ai-chat-bubble-box"));
    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(14, 10, 14, 8);
    inner->setSpacing(4);
    inner->addWidget(child);
    if (footer)
        inner->addWidget(footer);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The box is placed by hand: when its content asks for another size (a text shown in the other script), the
    // bubble asks its row again and places the box anew.
    m_box->installEventFilter(this);
}

bool AiChatBubble::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeBox();
    }
    return QWidget::eventFilter(watched, event);
}

int AiChatBubble::boxWidth(int rowWidth) const
{
    // As wide as its longest text on one line, up to 0.84 of the row for the reader's own bubble and 0.94 for
    // the other: a wrapped label alone asks for a narrow column.
    const int limit = std::max(120, int(rowWidth * (m_mine ? 0.84 : 0.94)));
    int natural = 0;
    for (const QLabel *label : m_box->findChildren<QLabel *>())
        natural = std::max(natural, label->fontMetrics().horizontalAdvance(label->text()) + 4);
    // Other content (a script-aware paragraph) says its one-line width through its size hint.
    for (const QWidget *child : m_box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<const QLabel *>(child))
            natural = std::max(natural, child->sizeHint().width());
    }
    const QMargins margins = m_box->layout()->contentsMargins();
    return std::min(limit, std::max(m_box->minimumSizeHint().width(), natural + margins.left() + margins.right()));
}

int AiChatBubble::heightForWidth(int width) const
{
    return m_box->layout()->totalHeightForWidth(boxWidth(width));
}

QSize AiChatBubble::sizeHint() const
{
    const int width = boxWidth(QWIDGETSIZE_MAX / 2);
    return {width, m_box->layout()->totalHeightForWidth(width)};
}

QSize AiChatBubble::minimumSizeHint() const
{
    return {std::min(120, sizeHint().width()), 0};
}

void AiChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBox();
}

void AiChatBubble::placeBox()
{
    const int width = boxWidth(this->width());
    // Absolute sides: the reader's own bubble on the right in either direction.
    m_box->setGeometry(m_mine ? this->width() - width : 0, 0, width, m_box->layout()->totalHeightForWidth(width));
}
