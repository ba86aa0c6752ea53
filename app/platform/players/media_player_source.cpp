#include "app/platform/players/media_player_source.h"

#include <QFile>
#include <QMediaPlayer>

MediaPlayerSource::MediaPlayerSource() = default;

MediaPlayerSource::~MediaPlayerSource() = default;

void MediaPlayerSource::set(QMediaPlayer &player, const QUrl &source)
{
    if (!source.isEmpty() && player.source() == source && player.sourceDevice() == m_file.get()) {
        player.stop();
        return;
    }
    std::unique_ptr<QFile> file;
    if (source.isLocalFile()) {
        file = std::make_unique<QFile>(source.toLocalFile());
        // A file that does not open goes in by its address: the back end reports the failure as for any source.
        if (!file->open(QIODevice::ReadOnly))
            file.reset();
    }
    if (file)
        player.setSourceDevice(file.get(), source); // the address names the format; the bytes come from the file
    else
        player.setSource(source);
    m_file = std::move(file); // the old file only once the player has let it go
}
