/*
 * Finds a shared library beside the one holding this code, loads it on the first resolve() and
 * looks symbols up in it. Every failure surfaces as a LoadError carrying QLibrary's own text.
 */
#include "app/platform/system/lazy_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>

namespace {

// The folder of App's own library, found from an address inside it.
QString appLibraryFolder()
{
    Dl_info info {};
    // dladdr names the shared object that contains this function; canonicalPath() then resolves
    // symbolic links and gives its folder.
    if (dladdr(reinterpret_cast<const void *>(&appLibraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}

} // namespace

LazyLibrary::LazyLibrary(QString baseName)
    : m_baseName(std::move(baseName))
{
}

LazyLibrary::~LazyLibrary() = default; // never unloaded: objects it made may outlive this handle

QString LazyLibrary::path() const
{
    return QDir(appLibraryFolder()).filePath(QStringLiteral("lib") + m_baseName + QStringLiteral(".so"));
}

bool LazyLibrary::isLoaded() const
{
    return m_library && m_library->isLoaded();
}

void *LazyLibrary::resolve(const char *symbol)
{
    if (!m_library) {
        auto library = std::make_unique<QLibrary>(path());
        // The handle is stored only after a successful load, so after a failure the next resolve()
        // tries again.
        if (!library->load())
            throw LoadError(library->errorString().toStdString());
        m_library = std::move(library);
    }
    QFunctionPointer found = m_library->resolve(symbol);
    if (found == nullptr)
        throw LoadError(m_library->errorString().toStdString());
    return reinterpret_cast<void *>(found);
}
