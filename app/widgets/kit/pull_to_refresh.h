#pragma once

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class BusyRing;
class QAbstractScrollArea;

// Pull-to-refresh around a scroll area, for a desktop: scrolling on past the list's pull edge (two wheel notches,
// or a drag of 80 pixels with the mouse) runs the refresh, and a ring shows at that edge until it ends. The pull
// edge is the top of the list, or its bottom for a list whose start is at the bottom (a chat).
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    enum class Edge { Top, Bottom };
    static constexpr int kWheelThreshold = 240;
    static constexpr int kDragThreshold = 80;

    PullToRefresh(QAbstractScrollArea *area, std::function<QCoro::Task<>()> onRefresh, Edge edge = Edge::Top,
        QWidget *parent = nullptr);

    QAbstractScrollArea *area() const { return m_area; }
    bool isRefreshing() const { return m_running; }
    // Runs the refresh as a pull would; a pull while one runs does nothing.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool atPullEdge() const;
    QCoro::Task<> run();
    void placeRing();

    QAbstractScrollArea *m_area;
    std::function<QCoro::Task<>()> m_onRefresh;
    Edge m_edge;
    BusyRing *m_ring;
    int m_wheel = 0;
    std::optional<int> m_dragStart;
    bool m_running = false;
};
