#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The private folder a book reader writes its clips to, and the clips written there that are not yet deleted.
// The folder is made on first use, owner-only, and refused when it is a link or another user's. UI thread only.
class ZelmoraTtsClipFolder {
public:
    static inline const QString kFolderName = QStringLiteral("zelmora_tts_cache");

    // `root`: the private folder the clip folder is made in (empty when none can be made). `readerNumber` tells
    // the clips of readers living at the same time apart.
    ZelmoraTtsClipFolder(std::function<QString()> root, int readerNumber);

    // The folder's path; throws ZelmoraTtsRuntimeException when it cannot be made or is unsafe.
    QString ensure();
    // A new clip path of the session in the folder, counted as pending until removed.
    QString newClipPath(quint64 session);
    // Deletes the file if it exists and forgets it.
    void remove(const QString &path);
    void removeAll();
    QStringList pending() const { return QStringList(m_files.begin(), m_files.end()); }

private:
    std::function<QString()> m_root;
    int m_readerNumber;
    int m_clipCounter = 0;
    QString m_path;
    QSet<QString> m_files;
};
