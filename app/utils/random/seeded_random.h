#pragma once

#include <QList>
#include <QtGlobal>
#include <utility>

// A small pseudo-random generator (SplitMix64) and shuffle of our own, so one seed gives one arrangement on every
// standard library and build: std::shuffle and the std distributions may differ between implementations.
class SeededRandom {
public:
    explicit SeededRandom(qint64 seed)
        : m_state(quint64(seed))
    {
    }

    quint64 next();
    // A value in 0 .. bound - 1, without modulo bias; 0 for a bound below 2.
    quint64 nextBelow(quint64 bound);

    // Fisher-Yates from the back: each step swaps the last open place with one drawn at or before it.
    template<typename T>
    void shuffle(QList<T> &items)
    {
        for (qsizetype open = items.size(); open > 1; --open) {
            const auto drawn = qsizetype(nextBelow(quint64(open)));
            if (drawn != open - 1)
                std::swap(items[drawn], items[open - 1]);
        }
    }

private:
    quint64 m_state;
};
