/*
 * Exercises file replacement and the private temporary folder against the real file system. Writes
 * go to a fresh QTemporaryDir per test, and the folder listing afterwards shows whether a
 * temporary file was left. The private folder, in contrast, is one fixed place per process that
 * two tests damage on purpose, so they must leave it usable again.
 */
#include "app/utils/files/atomic_file.h"
#include "engine/private_temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The marker keeps a file that can't be opened apart from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(AtomicFile, ReplacesTheContentAndLeavesNoTemporaryBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested/state.json"));
    // The folder "nested" doesn't exist yet, so this first write also has to create it.
    ASSERT_TRUE(writeFileAtomically(path, QByteArrayView("old")));
    ASSERT_TRUE(writeFileAtomically(path, QByteArrayView("new content")));
    EXPECT_EQ(readAll(path), "new content");
    // Hidden files are listed too, or a leftover with a leading dot would go unnoticed.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("state.json")});
}

TEST(AtomicFile, AnAbandonedOrFailedWriteKeepsTheOldContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    ASSERT_TRUE(writeFileAtomically(path, QByteArrayView("old")));
    QString error;
    EXPECT_FALSE(writeFileAtomically(
        path,
        [](QIODevice &file) {
            // Some bytes are already written when the writer gives up, so the old content survives
            // only if they went somewhere other than the final file.
            file.write("half");
            return false;
        },
        &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("state.json")});

    // A folder in the way of the final name: the write fails and says so.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(writeFileAtomically(blocked, QByteArrayView("x"), &error));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(PrivateTempDir, IsOwnedByTheUserWithMode0700AndNamesAreUnguessable)
{
    const QString folder = privateTempDir();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(folder.startsWith(QStringLiteral("/tmp/zelmora"))); // not a fixed name in the shared /tmp
    struct stat info { };
    // lstat looks at the entry itself, where stat would follow a link and report its target.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A loosened mode is repaired on the next call.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(privateTempDir(), folder);
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The same prefix and suffix must still give two different names.
    const QString first = privateTempFilePath(u"dub_", u".wav");
    const QString second = privateTempFilePath(u"dub_", u".wav");
    EXPECT_TRUE(first.startsWith(folder + QStringLiteral("/dub_")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".wav")));
    EXPECT_NE(first, second);
}

TEST(PrivateTempDir, RefusesASymbolicLinkInItsPlace)
{
    const QString folder = privateTempDir();
    ASSERT_FALSE(folder.isEmpty());
    QTemporaryDir elsewhere;
    // The real folder has to go first, because a link can't be created over an existing name.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_TRUE(privateTempDir().isEmpty());
    // Removes the link and not its target; after that the same folder can be made again for later
    // callers.
    QFile::remove(folder);
    EXPECT_EQ(privateTempDir(), folder);
}
