#pragma once

#include "app/platform/files/url_opener.h"

// The desktop's browser through QDesktopServices; only https addresses leave the program, so a server-given
// "file:" or "javascript:" address never reaches the desktop.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &address) override;
};
