#include "app/widgets/kit/navigator.h"

#include "app/utils/async/completion_gate.h"
#include "app/utils/async/next_turn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <algorithm>

namespace {

const char *const kPoppedProperty = "zelmoraNavigatorPopped";

} // namespace

struct Navigator::Route {
    CompletionGate gate;
    QVariant result;
};

Navigator::Navigator(QWidget *parent)
    : QStackedWidget(parent)
{
    qApp->installEventFilter(this);
}

Navigator::~Navigator()
{
    // Whoever still waits on a page learns that it closed without a result.
    for (auto &[page, route] : std::exchange(m_routes, {}))
        runOnNextTurn([route = route] { route->gate.open(); });
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (QWidget *at = widget != nullptr ? widget->parentWidget() : nullptr; at != nullptr; at = at->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(at))
            return navigator;
    }
    QWidget *top = widget != nullptr ? widget->window() : nullptr;
    return top != nullptr && top != widget ? top->findChild<Navigator *>() : nullptr;
}

void Navigator::push(QWidget *page)
{
    if (std::shared_ptr<Route> &route = m_routes[page]; !route)
        route = std::make_shared<Route>();
    // A page deleted without a pop closes without a result.
    connect(page, &QObject::destroyed, this, [this, page] {
        const auto found = m_routes.find(page);
        if (found == m_routes.end())
            return;
        runOnNextTurn([route = found->second] { route->gate.open(); });
        m_routes.erase(found);
        m_guards.erase(page);
        m_unsavedWork.erase(page);
    });
    setCurrentIndex(addWidget(page));
    page->setFocus();
}

QCoro::Task<QVariant> Navigator::pushForResult(QWidget *page)
{
    // Held before the push: a page can close while it is being shown (a download page whose book is already on the
    // device), and its route is then gone from the table by the time push returns.
    const auto route = std::make_shared<Route>();
    m_routes[page] = route;
    push(page);
    co_await route->gate.wait();
    QVariant result = route->result;
    co_return result;
}

QWidget *Navigator::pageHolding(const QWidget *widget) const
{
    for (const QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        if (at->parentWidget() == this && indexOf(const_cast<QWidget *>(at)) >= 0)
            return const_cast<QWidget *>(at);
    }
    return nullptr;
}

bool Navigator::pop(const QWidget *widget, QVariant result)
{
    QWidget *page = pageHolding(widget);
    const auto found = m_routes.find(page);
    if (page == nullptr || found == m_routes.end())
        return false; // the first page, or not on this stack
    const std::shared_ptr<Route> route = found->second;
    m_routes.erase(found);
    m_guards.erase(page);
    m_unsavedWork.erase(page);
    route->result = std::move(result);
    page->setProperty(kPoppedProperty, true);
    removeWidget(page);
    page->hide();
    page->deleteLater();
    if (QWidget *top = currentWidget())
        top->setFocus();
    // The waiter goes on after the handler that popped has returned.
    runOnNextTurn([route] { route->gate.open(); });
    return true;
}

bool Navigator::maybePop()
{
    QWidget *top = currentWidget();
    if (top == nullptr || !m_routes.contains(top))
        return false;
    const auto guard = m_guards.find(top);
    if (guard != m_guards.end() && guard->second && !guard->second())
        return false;
    return pop(top);
}

void Navigator::setPopGuard(QWidget *page, PopGuard guard)
{
    m_guards[page] = std::move(guard);
}

void Navigator::setUnsavedWork(QWidget *page, UnsavedWork work)
{
    m_unsavedWork[page] = std::move(work);
}

QCoro::Task<bool> Navigator::nothingToAsk()
{
    co_return true;
}

bool Navigator::holdsUnsavedWork() const
{
    return std::any_of(m_unsavedWork.begin(), m_unsavedWork.end(),
        [](const auto &entry) { return entry.second.held && entry.second.held(); });
}

QCoro::Task<bool> Navigator::settleUnsavedWork()
{
    if (m_settling)
        co_return false; // the first close's questions are still open
    QPointer<Navigator> self = this;
    m_settling = true;
    // The pages from the top down, taken before any question: closing pages changes the stack.
    QList<QPointer<QWidget>> pages;
    for (int index = count() - 1; index > 0; --index)
        pages.append(widget(index));
    for (const QPointer<QWidget> &page : pages) {
        if (!self)
            co_return true; // the window went meanwhile
        const auto work = m_unsavedWork.find(page.data());
        if (!page || work == m_unsavedWork.end() || !work->second.held || !work->second.held())
            continue;
        const UnsavedWork asked = work->second;
        // The question is asked over the page it is about. The pages over it hold nothing unsaved: each leaves as
        // back leaves it, or is closed when its guard holds it for another reason.
        while (currentWidget() != page && (maybePop() || pop(currentWidget()))) { }
        QCoro::Task<bool> asking = asked.ask();
        const bool letGo = co_await std::move(asking);
        if (!self)
            co_return true;
        if (!letGo) {
            m_settling = false;
            co_return false;
        }
        if (page && m_routes.contains(page.data()))
            pop(page.data());
    }
    m_settling = false;
    co_return !holdsUnsavedWork();
}

bool Navigator::isPopped(const QWidget *widget)
{
    for (const QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        if (at->property(kPoppedProperty).toBool())
            return true;
    }
    return false;
}

void Navigator::closePage(QWidget *widget, QVariant result)
{
    if (Navigator *navigator = of(widget); navigator != nullptr && navigator->pop(widget, std::move(result)))
        return;
    if (widget->isWindow())
        widget->close();
}

bool Navigator::isBackEvent(QEvent *event) const
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        return key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
    }
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<QMouseEvent *>(event)->button() == Qt::BackButton;
    return false;
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    if (isBackEvent(event) && watched->isWidgetType()) {
        QWidget *top = currentWidget();
        auto *target = static_cast<QWidget *>(watched);
        if (top != nullptr && (target == top || top->isAncestorOf(target)) && m_routes.contains(top)) {
            maybePop();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}
