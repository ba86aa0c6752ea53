#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;

// A segment in bulk-delete mode: a compact check box beside the segment, which takes no taps itself; a tap or a
// long press anywhere on the row toggles it.
class BookBulkSelector : public QWidget {
    Q_OBJECT

public:
    BookBulkSelector(QWidget *content, bool selected, bool rightToLeft, std::function<void(bool)> toggled,
        QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_box; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void toggle(bool selected);

    QCheckBox *m_box;
    std::function<void(bool)> m_toggled;
};

// A picture in image-edit mode: the picture faded to 20 % with a raised "Upload" button over it.
class BookImageEditOverlay : public QWidget {
    Q_OBJECT

public:
    BookImageEditOverlay(QWidget *image, std::function<void()> upload, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_image;
    QWidget *m_button;
};
