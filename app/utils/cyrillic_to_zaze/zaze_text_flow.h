#pragma once

#include "app/utils/text/code_unit_buffer.h"

#include <QString>

// The text as it passes through the steps of one conversion: first the caller's string, then whichever of this
// thread's two scratch buffers the last step wrote. A step reads data() and writes its result with
// beginWrite/commitWrite into the other buffer, so a whole conversion makes one string, at the end. One flow
// per thread at a time: the buffers are shared by every flow of the thread.
class ZazeTextFlow {
public:
    explicit ZazeTextFlow(const QString &text);
    ZazeTextFlow(const ZazeTextFlow &) = delete;
    ZazeTextFlow &operator=(const ZazeTextFlow &) = delete;

    const char16_t *data() const { return m_data; }
    qsizetype size() const { return m_size; }

    // Room for capacity units in the buffer that does not hold the current text.
    char16_t *beginWrite(qsizetype capacity) { return target().ensure(capacity); }
    // More room while writing; the first keep units written so far survive.
    char16_t *growWrite(qsizetype capacity, qsizetype keep) { return target().ensure(capacity, keep); }
    qsizetype writeCapacity() { return target().capacity(); }
    // The written units become the current text.
    void commitWrite(qsizetype size);
    // The current text, writable where it lies, for a step that changes units without moving any; the caller's
    // string is copied into a buffer first.
    char16_t *editInPlace();

    // The current text; the caller's own string when no step changed it.
    QString toString() const;

private:
    CodeUnitBuffer &target() { return *m_buffers[m_current == 0 ? 1 : 0]; }

    QString m_text;
    CodeUnitBuffer *m_buffers[2];
    int m_current = -1; // -1: the caller's string
    const char16_t *m_data;
    qsizetype m_size;
};
