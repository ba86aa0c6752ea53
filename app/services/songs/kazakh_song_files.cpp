#include "app/services/songs/kazakh_song_files.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace songFiles {

QString songFileName(const QString &songId)
{
    QString name = songId.trimmed();
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'-';
        if (!kept)
            c = u'_';
    }
    return u"zelmora_song_"_s + name;
}

bool isValidAudioFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.size() > kMinimumAudioBytes;
}

bool isDirectlyInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString parent = QDir::cleanPath(QFileInfo(file).absolutePath());
    return parent == QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace songFiles
