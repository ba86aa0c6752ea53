#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QScrollArea;

// Pull to refresh around a scroll area: dragging down or turning the wheel up past the top starts the refresh and
// shows a ring above the content until it has finished. A pull while one runs does nothing.
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    // Two wheel notches, or a drag of 80 pixels, past the top.
    static constexpr int kWheelThreshold = 240;
    static constexpr int kDragThreshold = 80;

    PullToRefresh(QScrollArea *scroll, std::function<QCoro::Task<>()> onRefresh, QWidget *parent = nullptr);

    bool isRefreshing() const { return m_refreshing; }
    // Starts a refresh as a pull would.
    void refresh();

signals:
    void refreshFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;
    QCoro::Task<> run();

    QScrollArea *m_scroll;
    QWidget *m_indicator;
    std::function<QCoro::Task<>()> m_onRefresh;
    bool m_refreshing = false;
    int m_wheelPull = 0;
    std::optional<int> m_pressY;
};
