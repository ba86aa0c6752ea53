#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

// A picture of what a widget showed, laid over it and faded out, so a new content seems to cross-fade in. It
// deletes itself at the end.
class AuthorFadeOverlay : public QWidget {
public:
    AuthorFadeOverlay(QPixmap picture, std::chrono::milliseconds duration, QWidget *over);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QVariantAnimation m_fade;
    qreal m_opacity = 1;
};
