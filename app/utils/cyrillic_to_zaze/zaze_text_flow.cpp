/*
 * Moves a conversion's text from the caller's string into two alternating per-thread buffers, so a
 * step can read one while it writes the other.
 */
#include "app/utils/cyrillic_to_zaze/zaze_text_flow.h"

#include <algorithm>

ZazeTextFlow::ZazeTextFlow(const QString &text)
    : m_text(text)
    , m_data(reinterpret_cast<const char16_t *>(m_text.constData()))
    , m_size(m_text.size())
{
    thread_local CodeUnitBuffer first(4096);
    thread_local CodeUnitBuffer second(4096);
    m_buffers[0] = &first;
    m_buffers[1] = &second;
}

void ZazeTextFlow::commitWrite(qsizetype size)
{
    // Must choose the same buffer as target(): from -1 or 1 it goes to 0, from 0 to 1.
    m_current = m_current == 0 ? 1 : 0;
    m_data = m_buffers[m_current]->data();
    m_size = size;
}

char16_t *ZazeTextFlow::editInPlace()
{
    if (m_current < 0) {
        std::copy_n(m_data, m_size, beginWrite(m_size));
        commitWrite(m_size);
    }
    return m_buffers[m_current]->data();
}

QString ZazeTextFlow::toString() const
{
    if (m_current < 0)
        return m_text;
    return QString(reinterpret_cast<const QChar *>(m_data), m_size);
}
