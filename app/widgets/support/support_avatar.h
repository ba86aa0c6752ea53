#pragma once

#include <QImage>
#include <QWidget>

// The round picture of the support agent: the bundled picture cropped to fill the circle, or the support-agent
// icon when that picture cannot be drawn.
class SupportAvatar : public QWidget {
public:
    static inline const QString kAssetKey = QStringLiteral("assets/icon/support_agent.png");

    explicit SupportAvatar(qreal size, QWidget *parent = nullptr);

    // False when the icon stands in for the picture.
    bool hasPicture() const { return !m_picture.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    QImage m_picture;
};
