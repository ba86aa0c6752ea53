#pragma once

#include <QByteArray>

// Checks UTF-8 that arrives in pieces (a streamed body) and hands back the whole characters of each piece: a
// character split across pieces is kept until its last byte arrives. Strict, as a JSON reader wants it: overlong
// forms, surrogates, code points past U+10FFFF and stray continuation bytes are errors, and so is a text that
// ends inside a character.
class StrictUtf8Decoder {
public:
    // The checked text the piece completes, up to the first byte that cannot be UTF-8; from that byte on the
    // decoder has failed and gives nothing more.
    QByteArray decode(const QByteArray &piece);
    // Marks the decoder failed when the text ended inside a character.
    void finish();
    bool hasError() const { return m_error; }

private:
    // How many bytes of the piece, from the start, form whole valid characters; the trailing bytes of an
    // unfinished character are kept in m_pending.
    qsizetype validPrefix(const char *data, qsizetype size);

    QByteArray m_pending; // the first bytes of a character the next piece finishes
    bool m_error = false;
};
