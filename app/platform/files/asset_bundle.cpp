/*
 * Maps asset keys to files under a root folder and reads them whole. Every load goes through
 * filePath, so the key check runs before a file is opened.
 */
#include "app/platform/files/asset_bundle.h"

#include "engine/application_paths.h"

#include <QFile>

namespace {

// Keys come from code, but a key is still never allowed to reach outside the bundle.
bool isSafeKey(const QString &key)
{
    if (key.isEmpty() || key.startsWith(u'/') || key.contains(u'\\') || key.contains(QChar(0)))
        return false;
    // Each part between slashes is checked: "a/../b" and "a//b" are refused, while "a..b" passes
    // because the dots are not a part of their own.
    const QStringList parts = key.split(u'/');
    return std::none_of(
        parts.begin(), parts.end(), [](const QString &part) { return part.isEmpty() || part == u".."; });
}

} // namespace

AssetBundle::AssetBundle(QString rootDir)
    : m_rootDir(std::move(rootDir))
{
}

QString AssetBundle::filePath(const QString &key) const
{
    if (!isSafeKey(key))
        throw Error("asset key outside the bundle");
    return m_rootDir + u'/' + key;
}

QByteArray AssetBundle::load(const QString &key) const
{
    QFile file(filePath(key));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("asset missing: " + key.toStdString());
    QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so this tells a failed read from an empty
    // or short file.
    if (file.error() != QFileDevice::NoError)
        throw Error("asset unreadable: " + key.toStdString());
    return bytes;
}

AssetBundle AssetBundle::root()
{
    return AssetBundle(ApplicationPaths::assetRoot());
}

void AssetBundle::setRootDir(const QString &dir)
{
    ApplicationPaths::setAssetRoot(dir);
}
