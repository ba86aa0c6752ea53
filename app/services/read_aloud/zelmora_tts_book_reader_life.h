#pragma once

#include "app/services/read_aloud/zelmora_tts_book_reader.h"

// What a suspended step of the engine checks before it touches the engine: whether the engine still exists, is
// disposed, and which session is current. Steps hold it by shared pointer, so the check is safe even after the
// engine is gone.
struct ZelmoraTtsBookReader::Life {
    bool alive = true;
    bool disposed = false;
    quint64 sessionId = 0;
};
