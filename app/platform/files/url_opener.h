#pragma once

#include <QUrl>

// Opens an address outside the program, in the desktop's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address was refused or the desktop could not open it.
    virtual bool open(const QUrl &address) = 0;
};
