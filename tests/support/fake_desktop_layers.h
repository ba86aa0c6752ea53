#pragma once

#include "app/platform/desktop/clipboard.h"
#include "app/platform/files/file_opener.h"

#include <QStringList>

// A clipboard that keeps what it was given, or refuses.
class FakeClipboard final : public Clipboard {
public:
    QStringList texts;
    bool refuse = false;

    bool setText(const QString &text) override
    {
        if (refuse)
            return false;
        texts.append(text);
        return true;
    }
};

// A desktop that notes the files it was asked to open.
class FakeFileOpener final : public FileOpener {
public:
    QStringList opened;
    bool refuse = false;

    bool open(const QString &path) override
    {
        opened.append(path);
        return !refuse;
    }
};
