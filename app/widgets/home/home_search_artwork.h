#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class PictureSourceLoader;

// A result tile's artwork: 78 × 94 with a thin light border and rounded corners, the picture decoded down to the
// box's device pixels and covering it, or the kind's gradient and icon when there is no usable address or the
// picture fails to load.
class HomeSearchArtwork : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 78;
    static constexpr int kHeight = 94;

    HomeSearchArtwork(PictureSourceLoader &loader, const std::optional<QString> &imageUrl, char16_t icon, QColor accent,
        QWidget *parent = nullptr);

    bool showsFallback() const { return !m_picture; }
    // The address asked of the loader, empty when none was.
    const QString &requestedSource() const { return m_requested; }

signals:
    void pictureShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load(QString source);

    PictureSourceLoader &m_loader;
    char16_t m_icon;
    QColor m_accent;
    QString m_requested;
    std::optional<QImage> m_picture;
};
