#pragma once

#include <QtGlobal>

// What a suspended step of the book reader checks before it touches the reader or its parts: whether the reader
// still exists, is disposed, and which session is current. Steps hold it by shared pointer, so the check is safe
// even after the reader is gone.
struct ZelmoraTtsReaderLife {
    bool alive = true;
    bool disposed = false;
    quint64 sessionId = 0;

    // True once the session is superseded, or the reader is disposed or gone.
    bool gone(quint64 session) const { return !alive || disposed || sessionId != session; }
};
