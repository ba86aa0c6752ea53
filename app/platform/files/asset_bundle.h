#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// The application's bundled files (lexicons, model bundles, seeds), read by the key the code names them with
// ("assets/runtime/zelmora_tts_en_lexicon.gz"): a relative path under the bundle folder, which is
// ApplicationPaths::assetRoot() (the one folder App and the host share). Reads are plain file reads and may run on
// any thread.
class AssetBundle {
public:
    // An asset that is missing, unreadable, or a key that would leave the bundle folder.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit AssetBundle(QString rootDir);

    const QString &rootDir() const { return m_rootDir; }
    QByteArray load(const QString &key) const;
    // The file behind a key, for a reader that maps it in place; throws Error for a key outside the bundle.
    QString filePath(const QString &key) const;

    // The process's bundle. setRootDir moves ApplicationPaths::assetRoot and applies to later calls of root().
    static AssetBundle root();
    static void setRootDir(const QString &dir);

private:
    QString m_rootDir;
};
