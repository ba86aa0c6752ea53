#include "app/services/offline_snapshots/seed_book_content.h"

#include "app/utils/files/atomic_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace seedBookContent {

namespace {

bool readAll(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// A document that is there and not empty is a download; an empty one is fetched again by downloads too.
bool hasContent(const QString &path)
{
    const QFileInfo document(path);
    return document.isSymLink() || (document.exists() && document.size() > 0);
}

} // namespace

Placement place(const QString &seedFolder, const QString &bookFolder)
{
    const QString source = seedFolder + u'/' + kContentDocument;
    const QString target = bookFolder + u'/' + kContentDocument;
    if (!QFileInfo(source).isFile())
        return Placement::NoContent;
    if (hasContent(target))
        return Placement::AlreadyThere;
    QByteArray content;
    if (!readAll(source, content) || content.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Seed book content unreadable: ") + source;
        return Placement::Failed;
    }
    // The folders a download makes, so the reader and the narration find theirs.
    for (const char *sub : {"segments", "audio", "images"}) {
        if (!QDir().mkpath(bookFolder + u'/' + QLatin1StringView(sub))) {
            qDebug().noquote() << QStringLiteral("Seed book folder not made: ") + bookFolder;
            return Placement::Failed;
        }
    }
    const QFileInfoList pictures = QDir(seedFolder + QStringLiteral("/images")).entryInfoList(QDir::Files);
    for (const QFileInfo &picture : pictures) {
        QByteArray bytes;
        QString error;
        if (!readAll(picture.filePath(), bytes)
            || writeNewFileAtomically(bookFolder + QStringLiteral("/images/") + picture.fileName(), bytes, &error)
                == NewFileResult::Failed) {
            qDebug().noquote() << QStringLiteral("Seed book picture not copied: ") + picture.filePath() + u' ' + error;
            return Placement::Failed;
        }
    }
    if (QFileInfo::exists(target))
        QFile::remove(target); // an empty document, which a download would fetch again too
    QString error;
    switch (writeNewFileAtomically(target, content, &error)) {
    case NewFileResult::Written:
        QFile::remove(target + QStringLiteral(".decompressed")); // a stale file of older installations
        return Placement::Placed;
    case NewFileResult::Exists:
        return Placement::AlreadyThere; // a download was quicker
    case NewFileResult::Failed:
        break;
    }
    qDebug().noquote() << QStringLiteral("Seed book content not placed: ") + target + u' ' + error;
    return Placement::Failed;
}

} // namespace seedBookContent
