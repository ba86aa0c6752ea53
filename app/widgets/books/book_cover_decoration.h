#pragma once

#include <QWidget>

// What a cover draws over its picture: the cloud badge of a book not downloaded yet, or the dark box under the
// download animation. It lets every tap through to the cover.
class BookCoverDecoration : public QWidget {
public:
    explicit BookCoverDecoration(QWidget *parent = nullptr);

    void setBadge(bool shown);
    void setDarkened(bool darkened);
    bool badge() const { return m_badge; }
    bool darkened() const { return m_darkened; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_badge = false;
    bool m_darkened = false;
};
