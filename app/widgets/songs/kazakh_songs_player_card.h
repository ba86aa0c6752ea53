#pragma once

#include "app/widgets/songs/song_artwork.h"
#include "app/widgets/songs/songs_glass.h"

#include <QPointer>
#include <optional>

class KazakhSongsPlayerController;
class BusyRing;
class QSlider;
class QLabel;
class QVBoxLayout;

// The player card of the songs tab, always left to right: source and save chips, the artwork with title,
// performer, tags and the recommendation's reasons, the lyrics on demand, the progress bar with its two times,
// and the five transport controls. It redraws from the controller's state on refresh().
class KazakhSongsPlayerCard : public SongsFrostedPanel {
public:
    KazakhSongsPlayerCard(KazakhSongsPlayerController &controller, SongCoverSource covers, QWidget *parent = nullptr);

    void refresh();
    // Builds everything again (the script changed, so the tooltips must follow).
    void rebuild();

private:
    void buildUpper();
    void buildTransport();
    void refreshProgress();
    void refreshTransport();
    QString upperSignature() const;

    KazakhSongsPlayerController &m_controller;
    SongCoverSource m_covers;
    QWidget *m_upper;
    QString m_upperSignature;
    QSlider *m_slider;
    QLabel *m_elapsed;
    QLabel *m_total;
    SongsButton *m_shuffle = nullptr;
    SongsButton *m_playPause = nullptr;
    SongsButton *m_repeat = nullptr;
    std::chrono::milliseconds m_sliderTotal {0};
    QString m_transportSignature;
    // The artwork's side as last drawn, which a new drawing eases from.
    std::optional<int> m_artworkSide;
};
