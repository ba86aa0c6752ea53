#pragma once

#include <QString>

// One Zaze word of a sentence chunk.
struct WordSpanInfo {
    qsizetype start = 0; // index of the word's first character in the chunk
    qsizetype length = 0;
    QString text;
    bool isSentenceStart = false;
    bool followsHyphen = false; // the character just before the word is "-"
};
