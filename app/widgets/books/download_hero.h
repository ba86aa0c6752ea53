#pragma once

#include "app/widgets/books/download_ring_painter.h"

#include <QWidget>

// The download page's hero: a book card floating over the progress ring, with a badge telling how it goes (an
// arrow, a check mark once the shown progress reaches 1, an exclamation mark on failure).
class DownloadHero : public QWidget {
public:
    static constexpr int kSide = 204;

    explicit DownloadHero(QWidget *parent = nullptr);

    // The motion's value, the shown progress and the look; repaints only when something drawn changed.
    void setRing(const DownloadRingPainter &ring);
    const DownloadRingPainter &ring() const { return m_ring; }

    enum class Badge { Arrow, Check, Error };
    Badge badge() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DownloadRingPainter m_ring;
};
