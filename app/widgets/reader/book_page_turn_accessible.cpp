/*
 * Connects the page-turn view to Qt's accessibility through a factory; the value and the actions
 * come from the view's engine, so nothing is cached here.
 */
#include "app/widgets/reader/book_page_turn_accessible.h"

#include "app/widgets/reader/book_page_turn_view.h"

namespace {

// Returning null for other objects leaves them to Qt's other factories.
QAccessibleInterface *pageTurnFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("BookPageTurnView") && object != nullptr && object->isWidgetType())
        return new BookPageTurnAccessible(static_cast<BookPageTurnView *>(object));
    return nullptr;
}

} // namespace

BookPageTurnAccessible::BookPageTurnAccessible(BookPageTurnView *view)
    : QAccessibleWidget(view, QAccessible::Slider)
{
}

BookPageTurnView *BookPageTurnAccessible::view() const
{
    return static_cast<BookPageTurnView *>(widget());
}

QString BookPageTurnAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return view()->engine().accessibleValue();
    return QAccessibleWidget::text(t);
}

// An action is listed only while the engine has a value in that direction, so the first page
// offers no decrease.
QStringList BookPageTurnAccessible::actionNames() const
{
    QStringList names;
    if (view()->engine().increasedValue())
        names << increaseAction();
    if (view()->engine().decreasedValue())
        names << decreaseAction();
    return names;
}

// Names other than these two are ignored.
void BookPageTurnAccessible::doAction(const QString &actionName)
{
    if (actionName == increaseAction())
        view()->engine().increase();
    else if (actionName == decreaseAction())
        view()->engine().decrease();
}

QStringList BookPageTurnAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}

void BookPageTurnAccessible::install()
{
    // The static's initialiser runs once, so constructing further views does not register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(pageTurnFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
