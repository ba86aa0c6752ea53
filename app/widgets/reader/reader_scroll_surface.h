#pragma once

#include <QColor>
#include <QWidget>

class ReaderScrollList;

// Scroll mode's reading area: the list in a reading column at most 800 pixels wide, on the paper colour with a
// border and a shadow, centred on the outer surface.
class ReaderScrollSurface : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxColumnWidth = 800;

    explicit ReaderScrollSurface(QWidget *parent = nullptr);

    ReaderScrollList *list() const { return m_list; }
    void setColours(QColor outerSurface, QColor paper, QColor shadow);
    QRect columnRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ReaderScrollList *m_list;
    QColor m_outer;
    QColor m_paper;
    QColor m_shadow;
};
