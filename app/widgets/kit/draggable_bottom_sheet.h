#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

class CompletionGate;

// A modal sheet over the window's lower part: a scrim, a white panel with rounded top corners and a grab handle,
// and the content under it. Dragging the handle sets its height between the smallest and largest share of the
// window; a press on the scrim or Escape closes it.
class DraggableBottomSheet : public QWidget {
    Q_OBJECT
public:
    struct Extent {
        qreal minimum = 0.45;
        qreal initial = 0.84;
        qreal maximum = 0.95;
    };

    // Lays itself over host (the window when null is not allowed) and shows the content.
    DraggableBottomSheet(QWidget *host, QWidget *content, Extent extent);
    DraggableBottomSheet(QWidget *host, QWidget *content)
        : DraggableBottomSheet(host, content, Extent {})
    {
    }
    ~DraggableBottomSheet() override;

    // Ends once the sheet has closed, on a later turn of the event loop; or at once, inside its destructor, should
    // it go without closing (its window taken down at exit), so that no wait is left behind. Whoever resumes checks
    // that its own owner is still there.
    static QCoro::Task<> untilClosed(QPointer<DraggableBottomSheet> sheet);

    qreal share() const { return m_share; }
    void setShare(qreal share);
    QWidget *panel() const { return m_panel; }

signals:
    void closed();

public slots:
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    Extent m_extent;
    qreal m_share;
    QWidget *m_panel;
    QWidget *m_handle;
    int m_dragStartY = 0;
    qreal m_dragStartShare = 0;
    bool m_dragging = false;
    bool m_closed = false;
    std::vector<std::shared_ptr<CompletionGate>> m_closeWaits;
};
