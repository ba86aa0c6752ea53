#pragma once

#include "app/services/read_aloud/zelmora_tts_phoneme_unit.h"

#include <QStringView>

// Russian words in Cyrillic, read with the Kazakh phonemes: vowels reduced away from the stress, which falls on
// the penultimate vowel unless ё says otherwise.
namespace ZelmoraTtsRussianLetters {

// A lower-case word with a letter only Russian writes (щ, ё, ъ, ь, ц) and none only Kazakh writes.
bool looksRussian(QStringView lowerWord);
ZelmoraTtsPhonemeUnits wordUnits(QStringView word);

} // namespace ZelmoraTtsRussianLetters
