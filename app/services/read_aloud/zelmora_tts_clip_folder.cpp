/*
 * Creates and checks the clip folder, hands out file names in it and deletes the files again.
 * newClipPath goes through ensure first, so a refused folder leaves no path recorded. Recorded
 * paths stay in m_files until remove drops them, and removeAll works through that same set.
 */
#include "app/services/read_aloud/zelmora_tts_clip_folder.h"

#include "app/services/read_aloud/zelmora_tts_reader_texts.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace Texts = ZelmoraTtsReaderTexts;

ZelmoraTtsClipFolder::ZelmoraTtsClipFolder(std::function<QString()> root, int readerNumber)
    : m_root(std::move(root))
    , m_readerNumber(readerNumber)
{
}

QString ZelmoraTtsClipFolder::ensure()
{
    // A folder deleted since the last call fails this test and is made again.
    if (!m_path.isEmpty() && QFileInfo(m_path).isDir())
        return m_path;
    const QString root = m_root();
    if (root.isEmpty())
        throw ZelmoraTtsRuntimeException(Texts::clipFolderUnsafe);
    const QString path = QDir(root).filePath(kFolderName);
    QFileInfo info(path);
    // exists() follows links and is false for a dangling one, hence the separate link test; such a
    // link is refused below.
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(path))
            throw ZelmoraTtsRuntimeException(Texts::clipFolderUnsafe);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // QFileInfo caches, so without this the checks below could see the state before mkpath.
        info.refresh();
    }
    // A link or another user's folder could send the clips (and their deletion) elsewhere.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::geteuid())
        throw ZelmoraTtsRuntimeException(Texts::clipFolderUnsafe);
    m_path = path;
    return m_path;
}

QString ZelmoraTtsClipFolder::newClipPath(quint64 session)
{
    const QString folder = ensure();
    ++m_clipCounter;
    const QString path
        = QDir(folder).filePath(QStringLiteral("seg_%1_%2_%3.wav").arg(m_readerNumber).arg(session).arg(m_clipCounter));
    m_files.insert(path);
    return path;
}

void ZelmoraTtsClipFolder::remove(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
    m_files.remove(path);
}

void ZelmoraTtsClipFolder::removeAll()
{
    // remove changes m_files, so the loop runs over a copy.
    const QSet<QString> files = m_files;
    for (const QString &path : files)
        remove(path);
}
