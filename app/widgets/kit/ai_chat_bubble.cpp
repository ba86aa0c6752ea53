#include "app/widgets/kit/ai_chat_bubble.h"

#include "app/theme/discovery_colors.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr qreal kRadius = 18;
constexpr qreal kTightRadius = 6;

// The bubble's box: its colours follow the page's look and the side it sits on.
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
        const bool dark = DiscoveryColors::isDark(this);
        const QColor fill = m_mine ? (dark ? QColor(0xFF24483A) : QColor(0xFFDCEFE3))
                                   : (dark ? QColor(0xFF232A28) : QColor(0xFFFFFFFF));
        const QColor border = dark ? QColor(255, 255, 255, 20) : QColor(47, 101, 75, 30);
        // The tight corner points at the sender: bottom right for mine in a left-to-right layout.
        const bool tightRight = m_mine == (layoutDirection() == Qt::LeftToRight);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal bottomLeft = tightRight ? kRadius : kTightRadius;
        const qreal bottomRight = tightRight ? kTightRadius : kRadius;
        QPainterPath path;
        path.moveTo(box.left() + kRadius, box.top());
        path.lineTo(box.right() - kRadius, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + kRadius));
        path.lineTo(box.right(), box.bottom() - bottomRight);
        path.quadTo(box.bottomRight(), QPointF(box.right() - bottomRight, box.bottom()));
        path.lineTo(box.left() + bottomLeft, box.bottom());
        path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - bottomLeft));
        path.lineTo(box.left(), box.top() + kRadius);
        path.quadTo(box.topLeft(), QPointF(box.left() + kRadius, box.top()));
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
        inner->addWidget(footer, 0, Qt::AlignTrailing);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int AiChatBubble::boxWidth(int rowWidth) const
{
    // As wide as its longest text on one line, up to four fifths of the row: a wrapped label alone asks for a
    // narrow column.
    const int limit = std::max(120, rowWidth * 4 / 5);
    int natural = 0;
    for (const QLabel *label : m_box->findChildren<QLabel *>())
        natural = std::max(natural, label->fontMetrics().horizontalAdvance(label->text()) + 4);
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

void AiChatBubble::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeBox();
}

void AiChatBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBox();
}

void AiChatBubble::placeBox()
{
    const int width = boxWidth(this->width());
    // The reader's own bubble sits at the trailing side.
    const bool right = m_mine == (layoutDirection() == Qt::LeftToRight);
    m_box->setGeometry(right ? this->width() - width : 0, 0, width, m_box->layout()->totalHeightForWidth(width));
}
