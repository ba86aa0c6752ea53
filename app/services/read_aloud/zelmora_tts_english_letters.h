#pragma once

#include "app/services/read_aloud/zelmora_tts_phoneme_unit.h"

#include <QStringView>

// English words in Latin letters, read with the Kazakh phonemes: the lexicon's pronunciation where it lists the
// word, acronyms spelled letter by letter, letter rules for the rest.
namespace ZelmoraTtsEnglishLetters {

// The units of one run of Latin letters (an apostrophe inside it allowed).
ZelmoraTtsPhonemeUnits runUnits(QStringView run);
// Two to five capitals with no vowel, or a known acronym: spelled.
bool shouldSpellAsAcronym(QStringView run);
// The letters' names, the stress on the last one.
ZelmoraTtsPhonemeUnits spellAcronym(QStringView run);
// The letter rules for a lower-case word the lexicon does not list; the first vowel stressed.
ZelmoraTtsPhonemeUnits ruleUnits(QStringView lowerWord);

} // namespace ZelmoraTtsEnglishLetters
