#pragma once

#include <QWidget>

// What an article card shows without a picture: a light grey box (dark grey in dark mode) with an article icon.
class ArticleThumbnailPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit ArticleThumbnailPlaceholder(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
