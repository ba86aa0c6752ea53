#include "app/platform/desktop/loaded_web_view.h"

#include "app/platform/system/lazy_library.h"

#include <unistd.h>

namespace loadedWebView {

WebViewFactory factory()
{
    return [](WebView::Options options) {
        static LazyLibrary library {QString::fromLatin1(kLibrary)};
        if (!library.isLoaded() && geteuid() == 0) {
            // The engine's sandbox refuses to start for root; an ordinary user keeps it.
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        using Make = WebView *(WebView::Options *);
        Make *make = library.resolveFunction<Make>(kMakeSymbol);
        return std::unique_ptr<WebView>(make(&options));
    };
}

} // namespace loadedWebView
