#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

// The top bar's capsule that switches the reader between scrolling ("Айналдыру") and turning pages ("Парақтау"):
// the chosen side filled with the accent and drawn white, the other clear.
class ReaderModeSwitcher : public QWidget {
public:
    explicit ReaderModeSwitcher(std::function<void(bool pageMode)> onChoose, QWidget *parent = nullptr);

    void setPageMode(bool pageMode);
    bool pageMode() const { return m_pageMode; }
    QToolButton *scrollButton() const { return m_scroll; }
    QToolButton *pageButton() const { return m_page; }
    // Labels and tooltips in the script of the settings above.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *buildSegment(const QString &name, std::function<void()> onTap);

    std::function<void(bool)> m_onChoose;
    QToolButton *m_scroll;
    QToolButton *m_page;
    bool m_pageMode = false;
};
