/*
 * Covers the host with a scrim and keeps a panel at its bottom whose height is a share of the
 * sheet's own. Dragging the handle changes the share through setShare(), and place() turns it into
 * geometry, as it does when the host resizes. Each untilClosed() call on an open sheet leaves a
 * gate in m_closeWaits, which dismiss() opens a turn later or the destructor opens at once.
 */
#include "app/widgets/kit/draggable_bottom_sheet.h"

#include "app/utils/async/completion_gate.h"
#include "app/utils/async/next_turn.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

DraggableBottomSheet::DraggableBottomSheet(QWidget *host, QWidget *content, Extent extent)
    : QWidget(host)
    , m_extent(extent)
    , m_share(extent.initial)
    , m_panel(new QWidget(this))
    , m_handle(new QWidget(m_panel))
{
    setObjectName(QStringLiteral("bottom-sheet"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("bottom-sheet-panel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral(
        "#bottom-sheet-panel { background: white; border-top-left-radius: 24px; border-top-right-radius: 24px; }"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(16, 10, 16, 0);
    m_handle->setObjectName(QStringLiteral("bottom-sheet-handle"));
    m_handle->setFixedSize(44, 5);
    m_handle->setAttribute(Qt::WA_StyledBackground);
    m_handle->setStyleSheet(QStringLiteral("background: #C9CFD8; border-radius: 2px;"));
    m_handle->setCursor(Qt::SizeVerCursor);
    m_handle->installEventFilter(this);
    layout->addWidget(m_handle, 0, Qt::AlignHCenter);
    content->setParent(m_panel);
    layout->addWidget(content, 1);
    host->installEventFilter(this);
    place();
    show();
    raise();
    // Escape reaches keyPressEvent() only while the sheet or something in it has the keyboard
    // focus.
    setFocus();
}

void DraggableBottomSheet::setShare(qreal share)
{
    m_share = std::clamp(share, m_extent.minimum, m_extent.maximum);
    place();
}

DraggableBottomSheet::~DraggableBottomSheet()
{
    // The list is emptied before the gates open, since a coroutine resumed by open() runs in the
    // middle of this loop. After dismiss() it holds nothing from before the closing.
    for (const std::shared_ptr<CompletionGate> &wait : std::exchange(m_closeWaits, {})) {
        if (!wait->isOpen())
            wait->open();
    }
}

QCoro::Task<> DraggableBottomSheet::untilClosed(QPointer<DraggableBottomSheet> sheet)
{
    if (!sheet || sheet->m_closed)
        co_return;
    const auto wait = std::make_shared<CompletionGate>();
    sheet->m_closeWaits.push_back(wait);
    // Nothing of the sheet is touched after this point, as it may be gone; the gate lives on
    // through the shared pointer in this coroutine.
    co_await wait->wait();
}

void DraggableBottomSheet::dismiss()
{
    if (m_closed)
        return;
    // Set before closed() is emitted, so a slot that calls dismiss() again returns at once and a
    // late untilClosed() does not wait.
    m_closed = true;
    hide();
    emit closed();
    for (const std::shared_ptr<CompletionGate> &wait : std::exchange(m_closeWaits, {})) {
        // The lambda owns its gate and does not use the sheet, so it may run before or after the
        // deferred deletion.
        runOnNextTurn([wait] {
            if (!wait->isOpen())
                wait->open();
        });
    }
    deleteLater();
}

void DraggableBottomSheet::place()
{
    if (QWidget *host = parentWidget())
        setGeometry(host->rect());
    // A sheet 800 high at a share of 0.5 gets a panel 400 high, starting at y 400.
    const int height = int(this->height() * m_share);
    m_panel->setGeometry(0, this->height() - height, width(), height);
}

bool DraggableBottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == m_handle) {
        // Only the mouse cases below read the event as a mouse event.
        const auto pointerY = [event] { return static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y(); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_dragging = true;
            // Global coordinates, because the handle moves with the panel during the drag and
            // local ones would shift under the pointer.
            m_dragStartY = pointerY();
            m_dragStartShare = m_share;
            return true;
        case QEvent::MouseMove:
            // Measured from the press, not from the last move, so clamping adds no drift. At
            // height 1000 and a starting share of 0.84, 50 pixels up gives 0.89, while 200 up
            // would give 1.04 and stops at the default maximum of 0.95.
            if (m_dragging && height() > 0)
                setShare(m_dragStartShare - qreal(pointerY() - m_dragStartY) / height());
            return true;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DraggableBottomSheet::mousePressEvent(QMouseEvent *event)
{
    // Presses that the panel's children leave unhandled travel up to the sheet too, so only those
    // outside the panel may close it.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void DraggableBottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

void DraggableBottomSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}
