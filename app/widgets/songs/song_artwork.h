#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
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
    // url: the cover to show, empty for the fallback.
    void display(SongCoverSource covers, const QString &url, const QString &categoryCode, int side);
    bool showsCover() const { return !m_cover.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetch(SongCoverSource covers, QString url, int width);

    QString m_url;
    QString m_code;
    QImage m_cover;
    quint64 m_generation = 0;
};
