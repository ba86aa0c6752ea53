#pragma once

#include "app/models/read_aloud/zelmora_tts_book_segment.h"
#include "app/services/read_aloud/zelmora_tts_synthesized_clip.h"

#include <QStringList>

// One synthesised clip waiting in the reading loop's queue, with the chunk and segment it speaks.
struct ZelmoraTtsPreparedChunk {
    int entryIndex = 0; // in the session's readable segments
    int chunkIndex = 0; // among the segment's retained chunks
    int chunkCount = 0;
    bool isLastInSegment = false;
    QString text;
    QStringList chunkTexts;
    ZelmoraTtsBookSegment segment;
    ZelmoraTtsSynthesizedClip clip;
};
