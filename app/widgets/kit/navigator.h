#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

// The page stack of the window. A page pushed here covers the one below until it is popped; a push may wait for
// the result the page is popped with (an invalid QVariant: the page was closed without one). Back (Escape,
// Alt+Left, the mouse's back button) pops the top page unless its pop guard refuses.
class Navigator : public QStackedWidget {
    Q_OBJECT

public:
    using PopGuard = std::function<bool()>;
    // Work on a page that closing the window or ending the desktop session would lose: whether the page holds such
    // work now, and the question leaving the page asks, which completes with true once the work is saved or let go
    // (the page may close itself then) and with false when the person stays.
    struct UnsavedWork {
        std::function<bool()> held;
        std::function<QCoro::Task<bool>()> ask;
    };

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget`; for a widget over the pages (a sheet or overlay on the window), the window's
    // navigator; else null.
    static Navigator *of(const QWidget *widget);

    void push(QWidget *page);
    // Pushes the page and completes with the result it is popped with, on the turn after the pop.
    QCoro::Task<QVariant> pushForResult(QWidget *page);
    // Removes the page holding `widget` (normally the top one) and hands `result` to whoever waits on it; the page
    // is deleted later, so a handler inside it may still run to its end. False when no pushed page holds it.
    bool pop(const QWidget *widget, QVariant result = {});
    // The back action: pops the top page without a result unless it is the first page or its guard says no.
    bool maybePop();
    // Consulted before a back action pops the page; a page without one always lets go.
    void setPopGuard(QWidget *page, PopGuard guard);

    // Consulted before the window closes or the session ends (UnsavedWorkCloser).
    void setUnsavedWork(QWidget *page, UnsavedWork work);
    // The unsaved work of a page that answers for itself through holdsUnsavedWork() and askBeforeLeaving().
    template<typename Page>
    static UnsavedWork unsavedWorkOf(Page *page)
    {
        QPointer<Page> guarded = page;
        return {[guarded] { return guarded && guarded->holdsUnsavedWork(); },
            [guarded] { return guarded ? guarded->askBeforeLeaving() : nothingToAsk(); }};
    }
    bool holdsUnsavedWork() const;
    // Each page that holds unsaved work, the top one first, is brought to the top (the pages over it are closed)
    // and asks its question; a page that let its work go is closed. True once no page holds any; false as soon as
    // the person stays on one, or while another settling runs.
    QCoro::Task<bool> settleUnsavedWork();

    // True once the page holding `widget` has been popped (it may not be deleted yet).
    static bool isPopped(const QWidget *widget);
    // Closes the page holding `widget` with `result`: pops it from its navigator, or hides it when it is on none.
    static void closePage(QWidget *widget, QVariant result = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Route;
    static QCoro::Task<bool> nothingToAsk();
    QWidget *pageHolding(const QWidget *widget) const;
    bool isBackEvent(QEvent *event) const;

    std::map<QWidget *, std::shared_ptr<Route>> m_routes;
    std::map<QWidget *, PopGuard> m_guards;
    std::map<QWidget *, UnsavedWork> m_unsavedWork;
    bool m_settling = false;
};
