#pragma once

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class Navigator;
class QSessionManager;
class QWidget;

// Stands between the window's close, or the end of the desktop session, and the program's end while a page holds
// work the person has not saved: each such page asks the question leaving it asks (Navigator::settleUnsavedWork),
// and the window closes, so the program ends through its own quit path, once every page let its work go. Lives with
// the navigator.
class UnsavedWorkCloser : public QObject {
    Q_OBJECT

public:
    explicit UnsavedWorkCloser(Navigator &navigator);

    // The session manager's turn before the desktop session ends: the questions are asked (the session waits for
    // them) when it lets the program interact; true when the session may end. Without leave to interact nothing
    // can be asked and nothing is held back.
    bool allowSessionEnd(bool mayInteract);
    // True while a close waits for the pages' questions.
    bool isAsking() const { return m_asking; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitData(QSessionManager &manager);
    QCoro::Task<> closeAfterAsking(QPointer<QWidget> window);

    QPointer<Navigator> m_navigator;
    bool m_asking = false;
};
