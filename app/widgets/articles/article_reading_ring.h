#pragma once

#include <QWidget>

// The reader's 48 by 48 reading-progress ring with the percentage in its middle; grey while muted.
class ArticleReadingRing : public QWidget {
public:
    static constexpr qreal kStroke = 4.2;

    explicit ArticleReadingRing(QWidget *parent = nullptr);

    // Clamped into 0..100.
    void setPercent(int percent);
    int percent() const { return m_percent; }
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }
    QString label() const { return QString::number(m_percent) + u'%'; }

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_percent = 0;
    bool m_muted = false;
};
