#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

// Leaving the article editor. On the desktop Escape, Alt+Left and the mouse's back button are back keys, and one
// stray press would drop a whole article: while the form holds text, they and the back arrow ask first, and the
// page goes only on "Шығу". An empty form goes at once.
class ArticleEditorLeaving : public QObject {
    Q_OBJECT

public:
    // True: leave.
    using Ask = std::function<QCoro::Task<bool>()>;

    // `holdsWork`: the form holds text that leaving would drop; `ask`: the question, true to leave.
    ArticleEditorLeaving(QWidget &page, std::function<bool()> holdsWork, Ask ask, QObject *parent = nullptr);

    void setAsker(Ask ask) { m_ask = std::move(ask); }
    // The navigator's pop guard: true lets the page go; false keeps it and asks, closing it on "leave".
    bool allowsBack();
    // The back arrow: leaves at once, or after the question.
    void leave();
    bool isAsking() const { return m_asking; }

private:
    QCoro::Task<> askThenClose();

    QPointer<QWidget> m_page;
    std::function<bool()> m_holdsWork;
    Ask m_ask;
    bool m_asking = false;
};
