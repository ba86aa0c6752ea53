/*
 * Checks that a library is loaded on the first request for a symbol and not before, and that a
 * missing library or symbol throws.
 */
#include "app/platform/desktop/loaded_web_view.h"
#include "app/platform/system/lazy_library.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace lazy_library_test {
namespace {

// Linux lists the files mapped into the process here, so a loaded library shows by name. False
// also when the list cannot be opened.
bool browserEngineLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

TEST(LazyLibraryTest, AMissingLibraryOrSymbolFailsCleanly)
{
    LazyLibrary missing(u"zelmora_no_such_library"_s);
    EXPECT_THROW(missing.resolve("anything"), LazyLibrary::LoadError);
    EXPECT_FALSE(missing.isLoaded());
}

TEST(LazyLibraryTest, TheWebViewLibraryLoadsOnlyWhenAsked)
{
    // Nothing of the program has pulled the browser engine in: App does not link it.
    EXPECT_FALSE(browserEngineLoaded());
    LazyLibrary library {QString::fromLatin1(loadedWebView::kLibrary)};
    if (!QFileInfo::exists(library.path()))
        GTEST_SKIP() << "the web view library is not built (Qt WebEngine missing)";
    EXPECT_FALSE(library.isLoaded());
    // Resolving is what loads the library; constructing the object above left it unloaded.
    EXPECT_NE(library.resolve(loadedWebView::kMakeSymbol), nullptr);
    EXPECT_TRUE(browserEngineLoaded());
    EXPECT_THROW(library.resolve("zelmoraNoSuchSymbol"), LazyLibrary::LoadError);
}

} // namespace
} // namespace lazy_library_test
