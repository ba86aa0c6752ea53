#pragma once

#include <QString>

// The system clipboard, for plain text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // False when there is no clipboard to put it on.
    virtual bool setText(const QString &text) = 0;
};
