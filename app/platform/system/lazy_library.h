#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

class QLibrary;

// A shared library of the program that is loaded only when first used, so that a heavy dependency (a browser
// engine, say) costs nothing at start-up or for users who never need it. It is looked for beside App's own
// library. Used on the UI thread; the library stays loaded until the process ends.
class LazyLibrary {
public:
    class LoadError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // `baseName` without "lib" and ".so" ("zelmora_web_view").
    explicit LazyLibrary(QString baseName);
    ~LazyLibrary();

    // The address of an exported symbol; loads the library on the first call. Throws LoadError when the
    // library or the symbol is missing.
    void *resolve(const char *symbol);
    template<typename Function>
    Function *resolveFunction(const char *symbol)
    {
        return reinterpret_cast<Function *>(resolve(symbol));
    }
    bool isLoaded() const;
    // The file looked for.
    QString path() const;

private:
    QString m_baseName;
    std::unique_ptr<QLibrary> m_library;
};
