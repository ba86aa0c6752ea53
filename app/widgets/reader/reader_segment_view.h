#pragma once

#include <QWidget>
#include <functional>
#include <optional>

// One segment of the reading area around its drawn content: the pale red box of edited text, the amber box of
// the current search hit, and the gestures (a long press, which on the desktop is also the context-menu click,
// and an editor's double click).
class ReaderSegmentView : public QWidget {
    Q_OBJECT

public:
    struct Marks {
        bool edited = false;
        bool searchHit = false;
        // On dark paper the pale boxes are tints, so that light text stays readable on them.
        bool dark = false;
    };

    ReaderSegmentView(int position, QWidget *content, Marks marks, QWidget *parent = nullptr);

    int position() const { return m_position; }
    QWidget *content() const { return m_content; }
    const Marks &marks() const { return m_marks; }
    // The key the contents panel scrolls to (a TITLE or SUBHEADING), none for other segments.
    std::optional<qint64> contentsKey() const { return m_contentsKey; }
    void setContentsKey(std::optional<qint64> key) { m_contentsKey = key; }

    std::function<void()> onLongPress;
    std::function<void()> onDoubleTap;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_position;
    QWidget *m_content;
    Marks m_marks;
    std::optional<qint64> m_contentsKey;
};
