/*
 * Gives the fuzz targets a throwaway home folder, an application object and a way to stop on a
 * broken promise, and gives the seed programs their common main. initialize points the environment
 * at the folder, so it has to run before a parser asks for a path. The scratch files live in the
 * same folder, and a write that fails ends the process through fail.
 */
#include "tests/fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

QTemporaryDir *privateHome()
{
    // Made before any path is asked for and removed at exit with the process's files.
    static QTemporaryDir *home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zelmora-fuzz-XXXXXX"));
    return home;
}

void removeHome()
{
    delete privateHome();
}

} // namespace

void initialize()
{
    // The lambda runs on the first call only; later calls find the static set and change nothing.
    static const bool done = [] {
        QTemporaryDir *home = privateHome();
        if (!home->isValid())
            fail("a private temporary folder");
        std::atexit(removeHome);
        const QByteArray root = home->path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        qputenv("XDG_RUNTIME_DIR", root + "/.runtime");
        qputenv("TMPDIR", root + "/tmp");
        QDir(home->path()).mkpath(QStringLiteral("scratch"));
        QDir(home->path()).mkpath(QStringLiteral("tmp"));
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static; locals would dangle once the lambda returns.
        static int argc = 1;
        static char name[] = "zelmora-fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        return true;
    }();
    (void)done;
}

const QString &scratchFolder()
{
    static const QString folder = privateHome()->path() + QStringLiteral("/scratch");
    return folder;
}

std::filesystem::path writeScratchFile(const char *name, const std::uint8_t *data, std::size_t size)
{
    // fromRawData wraps the caller's bytes without copying them, which holds because the write is
    // over before this returns.
    return writeScratchFile(name, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
}

std::filesystem::path writeScratchFile(const char *name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + QString::fromUtf8(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("writing the input to the private folder", path);
    // The file is closed, and its buffer flushed, as this function returns, so the caller can open
    // the path at once.
    return std::filesystem::path(path.toStdString());
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "\n==== broken promise: %s\n%s\n", what, qPrintable(detail.left(2000)));
    std::fflush(stderr);
    std::abort();
}

QString text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

int seedMain(int argc, char **argv, const char *usage, const QList<QByteArray> &inputs)
{
    // Two arguments mean the program's own name and one folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        QFile file(dir + QStringLiteral("/seed-%1").arg(i));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(inputs[i]) != inputs[i].size())
            return 1;
    }
    return 0;
}

} // namespace fuzz
