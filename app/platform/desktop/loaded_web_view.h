#pragma once

#include "app/platform/desktop/web_view.h"

// The desktop's web view: the browser engine lives in a library of its own that is loaded when the first view is
// made, never at start-up.
namespace loadedWebView {

inline constexpr const char *kLibrary = "zelmora_web_view";
inline constexpr const char *kMakeSymbol = "zelmoraMakeWebView";

// Each call makes a view; throws LazyLibrary::LoadError when the library cannot be loaded.
WebViewFactory factory();

} // namespace loadedWebView
