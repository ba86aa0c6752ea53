#pragma once

#include <QWidget>

// The reader's 48 by 48 reading-progress ring with its percentage in the middle; grey while muted.
class ArticleProgressCircle : public QWidget {
public:
    static constexpr quint32 kLive = 0xFF22C55E;
    static constexpr quint32 kMuted = 0xFF7D8E82;

    explicit ArticleProgressCircle(QWidget *parent = nullptr);

    // The percentage is kept within 0..100.
    void setProgress(double percent, bool muted);
    int percent() const { return m_percent; }
    bool isMuted() const { return m_muted; }
    QString label() const;
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_percent = 0;
    bool m_muted = true;
};
