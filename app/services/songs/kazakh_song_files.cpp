#include "app/services/songs/kazakh_song_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace songFiles {

QString songFileName(const QString &songId)
{
    const QString id = songId.trimmed();
    QString name = id;
    bool replaced = false;
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-';
        if (!kept) {
            c = u'_';
            replaced = true;
        }
    }
    if (!replaced)
        return u"zelmora_song_"_s + name;
    // Ids that differ only in replaced characters ("a/b" and "a_b", two Kazakh titles of one length) would share
    // one file: a short digest of the id itself tells them apart. Plain ids keep the name they always had.
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(10);
    return u"zelmora_song_"_s + name + u'_' + QString::fromLatin1(digest);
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
