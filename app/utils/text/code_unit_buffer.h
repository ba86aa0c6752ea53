#pragma once

#include <QString>
#include <algorithm>
#include <memory>

// A growable UTF-16 scratch area that one thread reuses from call to call, so that converting a long text
// writes into memory it already has and makes one string at the end. It only grows.
class CodeUnitBuffer {
public:
    explicit CodeUnitBuffer(qsizetype initialCapacity)
        : m_data(new char16_t[initialCapacity])
        , m_capacity(initialCapacity)
    {
    }

    char16_t *data() { return m_data.get(); }
    qsizetype capacity() const { return m_capacity; }

    // Makes room for need units; the first keep units survive a growth. Grows to the larger of the need and
    // twice the current size, so that a run of small growths stays linear.
    char16_t *ensure(qsizetype need, qsizetype keep = 0)
    {
        if (need > m_capacity) {
            const qsizetype capacity = std::max(need, m_capacity * 2);
            std::unique_ptr<char16_t[]> data(new char16_t[capacity]);
            std::copy_n(m_data.get(), keep, data.get());
            m_data = std::move(data);
            m_capacity = capacity;
        }
        return m_data.get();
    }

    QString toString(qsizetype length) const { return QString(reinterpret_cast<const QChar *>(m_data.get()), length); }

private:
    std::unique_ptr<char16_t[]> m_data;
    qsizetype m_capacity;
};
