#pragma once

#include <QUrl>
#include <memory>

class QFile;
class QMediaPlayer;

// Gives a Qt media player its source. Qt 6.4's FFmpeg back end hands FFmpeg a local file's path in Latin-1, every
// other letter turned to '?', so a file named in Cyrillic ("Абай жолы.mp4") never opens: a local file goes in as a
// device this object holds open, a network address as it stands. Declare it before the player it feeds, so the
// file outlives the player's reading of it.
class MediaPlayerSource {
public:
    MediaPlayerSource();
    ~MediaPlayerSource();

    // The same source again only stops the player, as Qt's own setSource does.
    void set(QMediaPlayer &player, const QUrl &source);

private:
    std::unique_ptr<QFile> m_file;
};
