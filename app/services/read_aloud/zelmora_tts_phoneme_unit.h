#pragma once

#include <QList>
#include <QtGlobal>
#include <initializer_list>

// One phoneme of a word as the letter-to-sound rules write it: its symbol id and its code (1 on the stressed vowel).
struct ZelmoraTtsPhonemeUnit {
    quint8 id;
    quint8 code;
    friend bool operator==(const ZelmoraTtsPhonemeUnit &, const ZelmoraTtsPhonemeUnit &) = default;
};

using ZelmoraTtsPhonemeUnits = QList<ZelmoraTtsPhonemeUnit>;

// Appends the units of `ids`, none of them stressed.
inline void appendUnstressed(ZelmoraTtsPhonemeUnits &units, std::initializer_list<quint8> ids)
{
    for (const quint8 id : ids)
        units.push_back({id, 0});
}
