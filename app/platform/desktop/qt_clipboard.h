#pragma once

#include "app/platform/desktop/clipboard.h"

// The desktop's clipboard through QClipboard.
class QtClipboard final : public Clipboard {
public:
    bool setText(const QString &text) override;
};
