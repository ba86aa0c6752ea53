#pragma once

#include <QWidget>

// A circle with a thin green-to-gold gradient ring around its one child, the face, which draws itself round.
class AuthorPortraitRing : public QWidget {
public:
    static constexpr int kRing = 2;

    explicit AuthorPortraitRing(QWidget *parent = nullptr);

    // Owned; replaces the face shown before.
    void setFace(QWidget *face);
    QWidget *face() const { return m_face; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFace();

    QWidget *m_face = nullptr;
};
