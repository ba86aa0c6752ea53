/*
 * Recognises Russian words by their letters and turns them into phoneme units. wordUnits first
 * settles which vowel is stressed, then walks the letters once, since both the quality of a vowel
 * and its code depend on that choice. Consonants go through the Kazakh letter table, apart from щ.
 */
#include "app/services/read_aloud/zelmora_tts_russian_letters.h"

#include "app/services/read_aloud/zelmora_tts_kazakh_letters.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"

#include <algorithm>

using namespace ZelmoraTtsSymbols;

namespace {

bool isRussianVowel(QChar c)
{
    return QStringView(u"аеёиоуыэюя").contains(c);
}

} // namespace

namespace ZelmoraTtsRussianLetters {

// A single Kazakh letter rules the word out, whatever else it holds, and without one a marker
// letter is still needed: "объект" passes, "мама" does not. The word must already be in lower
// case.
bool looksRussian(QStringView lowerWord)
{
    bool marker = false;
    for (const QChar c : lowerWord) {
        if (QStringView(u"әіңғүұқөһ").contains(c))
            return false;
        marker = marker || QStringView(u"щёъьц").contains(c);
    }
    return marker;
}

ZelmoraTtsPhonemeUnits wordUnits(QStringView word)
{
    QString w = word.toString().toLower();
    // Apostrophes and combining accents go first, so that each vowel sees the real letter before
    // it.
    w.remove(u'\'');
    w.remove(QChar(0x0301));
    const qsizetype vowels = std::count_if(w.begin(), w.end(), isRussianVowel);
    qsizetype stressed = vowels >= 2 ? vowels - 2 : 0; // the penultimate vowel, unless ё says otherwise
    // Counting the vowels before ё gives its place: in "самолёт" that is 2, where the penultimate
    // rule would give 1.
    if (const qsizetype yo = w.indexOf(u'ё'); yo >= 0)
        stressed = std::count_if(w.begin(), w.begin() + yo, isRussianVowel);

    ZelmoraTtsPhonemeUnits units;
    units.reserve(w.size() + 4);
    qsizetype vowel = 0;
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QChar c = w[i];
        // The signs make no unit but stay in the word, so the vowel after them still gets its J,
        // as in "объект".
        if (c == u'ь' || c == u'ъ')
            continue;
        if (!isRussianVowel(c)) {
            if (c == u'щ')
                appendUnstressed(units, {Sh, J});
            else if (const quint8 id = ZelmoraTtsKazakhLetters::consonantUnit(c.unicode()); id != Unk)
                appendUnstressed(units, {id});
            continue;
        }
        const bool isStressed = vowel++ == stressed;
        const bool iotated = i == 0 || isRussianVowel(w[i - 1]) || w[i - 1] == u'ь' || w[i - 1] == u'ъ';
        quint8 id = Unk;
        bool withJ = false;
        switch (c.unicode()) {
        case u'а':
            id = A;
            break;
        case u'о':
            // Unstressed vowels are reduced: "молоко", stressed here on its second vowel, gives A,
            // O, A.
            id = isStressed ? O : A;
            break;
        case u'э':
            id = isStressed ? E : SmallI;
            break;
        case u'у':
            id = isStressed ? Uu : Upsilon;
            break;
        case u'ы':
            id = BackI;
            break;
        case u'и':
            id = isStressed ? Ii : SmallI;
            break;
        case u'е':
            id = isStressed ? E : SmallI;
            withJ = iotated;
            break;
        case u'я':
            // A final я keeps its full A even when unstressed, as in "земля".
            id = isStressed || i == w.size() - 1 ? A : SmallI;
            withJ = iotated;
            break;
        case u'ю':
            id = isStressed ? Uu : Upsilon;
            withJ = iotated;
            break;
        case u'ё':
            id = O;
            withJ = true;
            break;
        }
        if (withJ)
            appendUnstressed(units, {J});
        // Each ё carries the stress code, so a word with two of them has two stressed vowels.
        units.push_back({id, quint8(isStressed || c == u'ё' ? 1 : 0)});
    }
    return units;
}

} // namespace ZelmoraTtsRussianLetters
