#pragma once

#include <QAccessibleWidget>

class BookPageTurnView;

// What screen readers get of the page-turn view: one element whose value is "n / M", with increase and decrease
// actions that turn a page forward or back while a page lies that way.
class BookPageTurnAccessible : public QAccessibleWidget {
public:
    explicit BookPageTurnAccessible(BookPageTurnView *view);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // Registers the interface for every page-turn view; safe to call more than once.
    static void install();

private:
    BookPageTurnView *view() const;
};
