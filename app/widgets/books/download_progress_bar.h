#pragma once

#include <QColor>
#include <QWidget>

// The download page's bar, 7 high with round ends: the shown progress, or while the size is unknown and motion
// is allowed a segment sweeping across with the motion cycle. Screen readers hear its whole percentage.
class DownloadProgressBar : public QWidget {
public:
    explicit DownloadProgressBar(QWidget *parent = nullptr);

    void setState(double shownProgress, bool sweeping, double cycle, QColor color);
    // The percentage screen readers hear; none while the progress is unknown.
    void setAccessibleValue(std::optional<int> percent);
    bool sweeping() const { return m_sweeping; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    bool m_sweeping = false;
    double m_cycle = 0;
    QColor m_color;
};
