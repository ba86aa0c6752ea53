#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class Destinations;

// The destinations on the navigator that holds the page.
using VideoDubDestinations = std::function<std::unique_ptr<Destinations>(QWidget *page)>;

// The card through which the AI tab opens the dubbing screen: a film icon, the title and a line on what it does,
// on the dark green gradient. A tap opens the screen, which follows the settings above the card.
class VideoDubEntry : public QWidget {
public:
    explicit VideoDubEntry(VideoDubDestinations destinations, QWidget *parent = nullptr);

    // Opens the dubbing screen; when the page cannot be made, says so in a snack bar and stays.
    QCoro::Task<> open();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    VideoDubDestinations m_destinations;
};

// The tile; with `destinations` null a tap opens nothing and says so.
VideoDubEntry *buildVideoDubEntry(VideoDubDestinations destinations, QWidget *parent = nullptr);
