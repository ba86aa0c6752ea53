#pragma once

#include <QColor>
#include <QWidget>

// A large straight quotation mark laid over a quote card's content, 18 from its start edge and 10 from its top.
// It covers its host, follows its size and lets clicks through.
class QuoteMarkOverlay : public QWidget {
public:
    QuoteMarkOverlay(QWidget *host, QColor color);

    const QColor &color() const { return m_color; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
