#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Model archive bytes for the speech model tests: the container's magic followed by a block of a prime length
// repeated, so that a range joined at a wrong offset changes the digest.
inline QByteArray modelArchiveBytes(qint64 size)
{
    constexpr int kBlock = 65521;
    QByteArray block(kBlock, Qt::Uninitialized);
    for (int i = 0; i < kBlock; ++i)
        block[i] = char((i * 7 + i / 251) & 0xff);
    QByteArray bytes = "VSPLENC1" + block.repeated(int(size / kBlock) + 1);
    bytes.truncate(size);
    return bytes;
}

inline QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline void writeTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
