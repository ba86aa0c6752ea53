#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class ReaderPaintBox;

// One page of page mode: warm paper with grain, the running head (book title, and the chapter when there is
// one), the page's segments in a body that scrolls when the estimate put too much on it, the footer "N / M" with
// the percentage at the outer edge, the ribbon of a bookmarked page and the corner cue of every page but the last.
// The outer edge is the right one, the left one while the book reads right to left.
class BookPageView : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString bookTitle;
        std::optional<QString> chapterTitle;
        // Counted from 1.
        int number = 1;
        int count = 1;
        bool bookmarked = false;
        bool rightToLeft = false;
        bool dark = false;
        QColor paper;
        QColor text;
        // The script transform of shown texts; none keeps them.
        std::function<QString(const QString &)> transform;
    };

    // The body's segment views become the page's children.
    BookPageView(Content content, const QList<QWidget *> &body, QWidget *parent = nullptr);

    // Whole percent, halves away from zero.
    static int percentFor(int number, int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString shown(const QString &text) const;
    void placeOverlays();
    void fitBody();

    Content m_content;
    QScrollArea *m_body = nullptr;
    ReaderPaintBox *m_grain = nullptr;
    ReaderPaintBox *m_ribbon = nullptr;
    ReaderPaintBox *m_cue = nullptr;
};
