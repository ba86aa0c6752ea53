#pragma once

#include <QWidget>

// The round badge at the head of the update card: a pale blue disc holding the system-update sign (a phone with
// an arrow pointing down into it).
class UpdateCardBadge : public QWidget {
public:
    explicit UpdateCardBadge(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
