#include "app/widgets/reader/book_page_turn_view.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/widgets/reader/book_page_scrolling.h"
#include "app/widgets/reader/book_page_turn_accessible.h"
#include "app/widgets/reader/curl_painter.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace {

// Moves older than this do not count towards a release's velocity.
constexpr quint64 kVelocityWindowMs = 100;
constexpr int kMousePointer = 0;

} // namespace

// The top layer: paints the curl while a page turns and takes the presses that start or continue a turn; the
// rest (taps on a control, other buttons, the wheel, context menus) goes to the page under the pointer.
class BookPageTurnView::CurlLayer : public QWidget {
public:
    explicit CurlLayer(BookPageTurnView &view)
        : QWidget(&view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("bookPageTurnLayer"));
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_AcceptTouchEvents);
        setMouseTracking(true); // the hand cursor over a link or a card
    }

protected:
    bool event(QEvent *event) override { return m_view.handleInput(event) || QWidget::event(event); }

    void paintEvent(QPaintEvent *) override
    {
        const std::optional<PageTurnEngine::Curl> curl = m_view.engine().curl();
        if (!curl)
            return;
        const BookPageTurnView::Options &options = m_view.m_options;
        CurlPainter::Inputs inputs;
        inputs.front = curl->front;
        inputs.back = curl->back;
        inputs.progress = curl->progress;
        inputs.angle = curl->angle;
        inputs.rightToLeft = options.rightToLeft;
        inputs.paper = options.paper.rgba();
        inputs.shadow = options.shadow.rgba();
        inputs.pixelRatio = m_view.engine().pixelRatio();
        QPainter painter(this);
        CurlPainter(inputs).paint(painter, QSizeF(size()));
    }

private:
    BookPageTurnView &m_view;
};

BookPageTurnView::BookPageTurnView(Clock &clock, AudioPlayerFactory playerFactory, Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("bookPageTurnView"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    BookPageTurnAccessible::install();
    for (QWidget *page : std::as_const(m_options.pages))
        adopt(page);
    PageTurnEngine::Hooks hooks;
    hooks.capture = [this](PageSlot slot, double ratio) { return capturePage(slot, ratio); };
    hooks.pageChanged = [this](int index) {
        if (m_options.onPageChanged)
            m_options.onPageChanged(index);
    };
    hooks.changed = [this] {
        arrangePages();
        update();
        m_layer->update();
    };
    hooks.contentTap = [this] {
        if (m_options.onContentTap)
            m_options.onContentTap();
    };
    m_layer = new CurlLayer(*this);
    m_engine = std::make_unique<PageTurnEngine>(clock, std::move(playerFactory), engineInputs(), std::move(hooks));
    syncPlatform();
    arrangePages();
}

BookPageTurnView::~BookPageTurnView()
{
    // The engine detaches the controller and disposes the sound before the pages go.
    m_engine.reset();
    // The layer forwards its events to this view, which is only a QWidget once this body ends; closing a shown
    // view still sends it some.
    delete m_layer;
    m_layer = nullptr;
}

PageTurnEngine::Inputs BookPageTurnView::engineInputs() const
{
    PageTurnEngine::Inputs inputs;
    inputs.pageCount = pageCount();
    inputs.initialIndex = m_options.initialIndex;
    inputs.rightToLeft = m_options.rightToLeft;
    inputs.soundOn = m_options.soundOn;
    inputs.paper = m_options.paper.rgba();
    inputs.shadow = m_options.shadow.rgba();
    inputs.controller = m_options.controller;
    return inputs;
}

void BookPageTurnView::updateOptions(Options options, bool keepMadePages)
{
    for (QWidget *page : std::as_const(m_options.pages)) {
        if (!options.pages.contains(page))
            delete page;
    }
    if (!keepMadePages || !options.makePage) {
        // Made pages show the old inputs: they are made again.
        qDeleteAll(m_made);
        m_made.clear();
    }
    m_options = std::move(options);
    for (QWidget *page : std::as_const(m_options.pages))
        adopt(page);
    m_engine->updateInputs(engineInputs());
    arrangePages();
    update();
}

void BookPageTurnView::remakePage(int index)
{
    QWidget *page = m_made.take(index);
    if (!page)
        return;
    delete page;
    // Made again where it is wanted.
    arrangePages();
    update();
}

int BookPageTurnView::pageCount() const
{
    return m_options.makePage ? std::max(m_options.pageCount, 0) : static_cast<int>(m_options.pages.size());
}

QWidget *BookPageTurnView::pageAt(int index) const
{
    if (m_options.makePage)
        return m_made.value(index, nullptr);
    return index >= 0 && index < m_options.pages.size() ? m_options.pages.at(index) : nullptr;
}

void BookPageTurnView::adopt(QWidget *page)
{
    page->setParent(this);
    // What a page leaves of a forwarded event ends there: it does not climb back into the view.
    page->setAttribute(Qt::WA_NoMousePropagation);
}

QWidget *BookPageTurnView::ensurePage(int index)
{
    if (!m_options.makePage)
        return pageAt(index);
    if (index < 0 || index >= pageCount())
        return nullptr;
    if (QWidget *page = m_made.value(index, nullptr))
        return page;
    QWidget *page = m_options.makePage(index);
    if (!page)
        return nullptr;
    adopt(page);
    page->setGeometry(rect());
    m_made.insert(index, page);
    return page;
}

void BookPageTurnView::syncPlatform()
{
    m_engine->setPixelRatio(std::min(devicePixelRatioF(), kMaxPixelRatio));
    m_engine->setReduceMotion(ReduceMotion::isEnabled());
}

// Idle: the current page over its two neighbours, all laid out at the view's size. Turning: only the page beneath
// the curl (or bare paper past either end), the curl painted over it.
void BookPageTurnView::arrangePages()
{
    const int current = m_engine->currentIndex();
    const std::optional<PageTurnEngine::Curl> curl = m_engine->curl();
    if (m_options.makePage) {
        // Only the pages a turn may capture or show are kept.
        for (auto it = m_made.begin(); it != m_made.end();) {
            const int i = it.key();
            const bool wanted = std::abs(i - current) <= 1 || (curl && curl->underIndex == i);
            if (wanted) {
                ++it;
                continue;
            }
            delete it.value();
            it = m_made.erase(it);
        }
        for (int i = current - 1; i <= current + 1; ++i)
            ensurePage(i);
        if (curl && curl->underIndex)
            ensurePage(*curl->underIndex);
        for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
            QWidget *page = it.value();
            const int i = it.key();
            if (page->geometry() != rect())
                page->setGeometry(rect());
            const bool shown = curl ? curl->underIndex == i : std::abs(i - current) <= 1;
            page->setVisible(shown);
        }
    }
    for (int i = 0; i < m_options.pages.size(); ++i) {
        QWidget *page = m_options.pages.at(i);
        if (page->geometry() != rect())
            page->setGeometry(rect());
        const bool neighbour = i == current - 1 || i == current + 1;
        const bool shown = curl ? curl->underIndex == i : (i == current || neighbour);
        page->setVisible(shown);
    }
    if (!curl) {
        if (QWidget *page = pageAt(current))
            page->raise();
    }
    m_layer->setGeometry(rect());
    m_layer->raise();
}

QImage BookPageTurnView::capturePage(PageSlot slot, double pixelRatio)
{
    const int offset = slot == PageSlot::Previous ? -1 : (slot == PageSlot::Next ? 1 : 0);
    QWidget *page = ensurePage(m_engine->currentIndex() + offset);
    if (page == nullptr || width() <= 0 || height() <= 0)
        return {};
    if (page->geometry() != rect())
        page->setGeometry(rect());
    if (QLayout *layout = page->layout())
        layout->activate();
    QImage image(
        QSize(std::ceil(width() * pixelRatio), std::ceil(height() * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(pixelRatio);
    image.fill(m_options.paper);
    page->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

bool BookPageTurnView::event(QEvent *event)
{
    if (event->type() == QEvent::ScreenChangeInternal) {
        // Another screen may have another ratio: the captures of a turn under way no longer fit.
        syncPlatform();
        update();
    }
    // The menu key lands on the focused view: it opens the menu of what lies at the view's middle. A menu from the
    // mouse reached the layer and went to the page from there.
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        if (forwardToPage(event, menu->pos()))
            return true;
    }
    return QWidget::event(event);
}

QWidget *BookPageTurnView::widgetUnder(QPointF position) const
{
    // Under a curl the pages are pictures.
    if (m_engine->curl())
        return nullptr;
    QWidget *page = pageAt(m_engine->currentIndex());
    if (page == nullptr || !page->isVisible())
        return nullptr;
    QWidget *child = page->childAt(page->mapFrom(this, position.toPoint()));
    return child ? child : page;
}

bool BookPageTurnView::forwardToPage(QEvent *event, QPointF position)
{
    QWidget *target = widgetUnder(position);
    if (target == nullptr)
        return false;
    const QPointF local = target->mapFrom(this, position);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return sendMouse(target, *static_cast<QMouseEvent *>(event));
    case QEvent::Wheel: {
        // Qt hands a sent wheel event to its receiver only: it climbs to the page here, as a real one would.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *page = pageAt(m_engine->currentIndex());
        for (QWidget *at = target; at != nullptr; at = at->parentWidget()) {
            QWheelEvent copy(at->mapFrom(this, position), wheel->globalPosition(), wheel->pixelDelta(),
                wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                wheel->source(), wheel->pointingDevice());
            copy.setTimestamp(wheel->timestamp());
            QPointer<QWidget> guard = at;
            QApplication::sendEvent(at, &copy);
            if (copy.isAccepted())
                return true;
            if (guard.isNull() || at == page)
                break;
        }
        return false;
    }
    case QEvent::ContextMenu: {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        QContextMenuEvent copy(menu->reason(), local.toPoint(), menu->globalPos(), menu->modifiers());
        QApplication::sendEvent(target, &copy);
        return copy.isAccepted();
    }
    default:
        return false;
    }
}

bool BookPageTurnView::sendMouse(QWidget *target, const QMouseEvent &mouse)
{
    QMouseEvent copy(mouse.type(), target->mapFrom(this, mouse.position()), mouse.scenePosition(),
        mouse.globalPosition(), mouse.button(), mouse.buttons(), mouse.modifiers(), mouse.pointingDevice());
    copy.setTimestamp(mouse.timestamp());
    QApplication::sendEvent(target, &copy);
    return copy.isAccepted();
}

void BookPageTurnView::keyPressEvent(QKeyEvent *event)
{
    QWidget *page = m_engine->curl() ? nullptr : pageAt(m_engine->currentIndex());
    QAbstractScrollArea *body
        = page && event->modifiers() == Qt::NoModifier ? bookPageScrolling::firstOverfullBody(page) : nullptr;
    if (body && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        body->verticalScrollBar()->triggerAction(
            event->key() == Qt::Key_Down ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BookPageTurnView::clickPage(QPointF position, quint64 timestampMs)
{
    QPointer<QWidget> target = widgetUnder(position);
    if (target.isNull() || target == pageAt(m_engine->currentIndex()))
        return false;
    const QPointF global = mapToGlobal(position);
    QMouseEvent press(QEvent::MouseButtonPress, target->mapFrom(this, position), global, Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    press.setTimestamp(timestampMs);
    QApplication::sendEvent(target, &press);
    if (target.isNull())
        return true;
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFrom(this, position), global, Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(timestampMs);
    QApplication::sendEvent(target, &release);
    return press.isAccepted() || release.isAccepted();
}

void BookPageTurnView::followHover(QPointF position)
{
    QWidget *target = widgetUnder(position);
    const Qt::CursorShape shape = target ? target->cursor().shape() : Qt::ArrowCursor;
    if (m_layer->cursor().shape() != shape)
        m_layer->setCursor(shape);
}

bool BookPageTurnView::handleInput(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press on a page's scroll bar drags its thumb, to the release, wherever the pointer goes meanwhile.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            if (QScrollBar *bar = bookPageScrolling::barHolding(widgetUnder(mouse->position()), this)) {
                m_barPress = bar;
                sendMouse(bar, *mouse);
                return true;
            }
        }
        if (m_barPress && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
            sendMouse(m_barPress, *mouse);
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
                m_barPress.clear();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            moved(kMousePointer, mouse->position(), mouse->timestamp());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            pressed(kMousePointer, mouse->position(), mouse->timestamp());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            released(kMousePointer, mouse->position(), mouse->timestamp());
            return true;
        }
        if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
            followHover(mouse->position());
        // Other buttons and double clicks belong to the page.
        return forwardToPage(event, mouse->position());
    }
    case QEvent::Wheel:
        return forwardToPage(event, static_cast<QWheelEvent *>(event)->position());
    case QEvent::ContextMenu:
        return forwardToPage(event, static_cast<QContextMenuEvent *>(event)->pos());
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        for (const QEventPoint &point : touch->points()) {
            // Touch points are told apart from the mouse by an offset id. The place is read from the screen's: a
            // touch handed on by another widget may carry no place of its own on the layer.
            const int pointer = point.id() + 1;
            const QPointF at = m_layer->mapFromGlobal(point.globalPosition());
            if (point.state() == QEventPoint::Pressed)
                pressed(pointer, at, touch->timestamp());
            else if (point.state() == QEventPoint::Updated)
                moved(pointer, at, touch->timestamp());
            else if (point.state() == QEventPoint::Released)
                released(pointer, at, touch->timestamp());
        }
        return true;
    }
    case QEvent::TouchCancel:
        if (m_press)
            cancelled(m_press->pointer);
        return true;
    default:
        return false;
    }
}

void BookPageTurnView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncPlatform();
}

void BookPageTurnView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncPlatform();
    m_engine->setViewSize(QSizeF(size()));
    arrangePages();
}

void BookPageTurnView::paintEvent(QPaintEvent *)
{
    // Paper under everything: an empty book, or the blank page beyond either end during a turn.
    QPainter(this).fillRect(rect(), m_options.paper);
}

void BookPageTurnView::pressed(int pointer, QPointF position, quint64 timestampMs)
{
    m_engine->pointerDown(pointer, position.y());
    if (m_press)
        return; // a second finger joins nothing
    syncPlatform();
    m_press = Press {pointer, position, position.x(), false, {{timestampMs, position.x()}}};
}

void BookPageTurnView::moved(int pointer, QPointF position, quint64 timestampMs)
{
    m_engine->pointerMove(pointer, position.y());
    if (!m_press || m_press->pointer != pointer)
        return;
    m_press->samples.append({timestampMs, position.x()});
    while (m_press->samples.size() > 2 && timestampMs - m_press->samples.constFirst().first > kVelocityWindowMs)
        m_press->samples.removeFirst();
    if (QAbstractScrollArea *body = m_press->scrolling) {
        QScrollBar *bar = body->verticalScrollBar();
        bar->setValue(bar->value() - qRound(position.y() - m_press->lastY));
        m_press->lastY = position.y();
        return;
    }
    if (!m_press->dragging) {
        const QPointF moved = position - m_press->start;
        // A press that has clearly moved up or down over a body that holds more than fits scrolls it.
        if (std::abs(moved.y()) > kTouchSlop && std::abs(moved.y()) > std::abs(moved.x())) {
            if (QAbstractScrollArea *body = bookPageScrolling::overfullBodyHolding(widgetUnder(m_press->start), this)) {
                m_press->scrolling = body;
                m_press->lastY = position.y();
                QScrollBar *bar = body->verticalScrollBar();
                bar->setValue(bar->value() - qRound(moved.y()));
                return;
            }
        }
        // A horizontal drag once the press has clearly moved sideways; a vertical move stays a press.
        if (std::abs(moved.x()) <= kTouchSlop || std::abs(moved.x()) < std::abs(moved.y()))
            return;
        m_press->dragging = true;
        m_press->lastX = position.x();
        m_engine->dragStart();
        return;
    }
    const double delta = position.x() - m_press->lastX;
    m_press->lastX = position.x();
    m_engine->dragUpdate(delta);
}

void BookPageTurnView::released(int pointer, QPointF position, quint64 timestampMs)
{
    bool tap = false;
    if (m_press && m_press->pointer == pointer) {
        m_press->samples.append({timestampMs, position.x()});
        if (m_press->dragging) {
            if (position.x() != m_press->lastX)
                m_engine->dragUpdate(position.x() - m_press->lastX);
            m_engine->dragEnd(releaseVelocity());
        } else {
            tap = (position - m_press->start).manhattanLength() <= kTouchSlop;
        }
        m_press.reset();
    }
    m_engine->pointerFinished(pointer);
    if (!tap)
        return;
    // A control under the tap (a link, a picture, a card) takes it before the sides turn and the middle reaches
    // the reader; it may close the reader meanwhile.
    QPointer<BookPageTurnView> self = this;
    if (clickPage(position, timestampMs) || !self)
        return;
    m_engine->tapUp(position);
}

void BookPageTurnView::cancelled(int pointer)
{
    if (m_press && m_press->pointer == pointer && m_press->dragging)
        m_engine->dragCancel();
    m_press.reset();
    m_engine->pointerFinished(pointer);
}

double BookPageTurnView::releaseVelocity() const
{
    // From the moves of the last 100 ms, in logical pixels per second.
    const QList<std::pair<quint64, double>> &samples = m_press->samples;
    if (samples.size() < 2)
        return 0;
    const auto &[lastTime, lastX] = samples.constLast();
    const auto first = std::find_if(samples.cbegin(), samples.cend(),
        [lastTime](const auto &sample) { return lastTime - sample.first <= kVelocityWindowMs; });
    if (first == samples.cend() || first->first >= lastTime)
        return 0;
    return (lastX - first->second) * 1000.0 / static_cast<double>(lastTime - first->first);
}
