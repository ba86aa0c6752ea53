#pragma once

#include <QString>

// Hands a file the program wrote to the desktop, which opens it in the user's application for its type.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // False when the desktop could not open it.
    virtual bool open(const QString &path) = 0;
};
