#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVariantAnimation;
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Gives a cover decoded at a width; none when it cannot be had.
using SongCoverSource = std::function<QCoro::Task<std::optional<QImage>>(QString url, int width)>;

// A song's artwork square: a blue-to-teal gradient under the cover, or the album icon with the song's category
// code when there is no cover (offline, no address, or a cover that does not load).
class SongArtwork : public QWidget {
public:
    explicit SongArtwork(QWidget *parent = nullptr);
    // url: the cover to show, empty for the fallback. fromSide: the side the square had, which it eases from.
    void display(SongCoverSource covers, const QString &url, const QString &categoryCode, int side,
        std::optional<int> fromSide = std::nullopt);
    bool showsCover() const { return !m_cover.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetch(SongCoverSource covers, QString url, int width);

    QString m_url;
    QString m_code;
    QImage m_cover;
    quint64 m_generation = 0;
    QVariantAnimation *m_resize = nullptr;
};
