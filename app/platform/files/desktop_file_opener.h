#pragma once

#include "app/platform/files/file_opener.h"

// QDesktopServices: xdg-open on the desktop, the OpenURI portal inside a sandbox. Only existing local files are
// handed over.
class DesktopFileOpener final : public FileOpener {
public:
    bool open(const QString &path) override;
};
