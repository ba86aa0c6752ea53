#pragma once

#include "app/services/read_aloud/zelmora_tts_phoneme_unit.h"

#include <QString>
#include <QStringView>
#include <utility>

// Kazakh letter-to-sound: contextual vowels, final double consonants, assimilation, and the stress on the last
// vowel of the stem (endings that take no stress, particles and a few fixed words known).
namespace ZelmoraTtsKazakhLetters {

enum class Stress { Stressed, Unstressed };

// The units of one Kazakh word; an unstressed word (a hyphenated ending) marks no vowel.
ZelmoraTtsPhonemeUnits wordUnits(QStringView word, Stress stress = Stress::Stressed);
// The unit of a Kazakh (and Russian) consonant letter, or the <unk> id; щ, two units, is left to the callers.
quint8 consonantUnit(char16_t letter);
// A word and the case ending joined to it by a dash (Алматы-да); the word and an empty ending otherwise.
std::pair<QString, QString> splitHyphenSuffix(const QString &word);

} // namespace ZelmoraTtsKazakhLetters
