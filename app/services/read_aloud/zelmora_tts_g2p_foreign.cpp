// Russian words in Cyrillic and English words in Latin letters, read with the same phonemes as Kazakh.
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"

#include <QSet>
#include <array>
#include <initializer_list>

using namespace ZelmoraTtsSymbols;

namespace {

using Ids = std::initializer_list<quint8>;

// Expects a lower-case letter. The vowel switch in russianUnits has one case for each of these ten
// letters; a letter added here needs a case there, or Unk would be written as a sound.
bool isRussianVowel(QChar c)
{
    return QStringView(u"аеёиоуыэюя").contains(c);
}

// The letter y counts as a vowel everywhere, which affects the vowel groups, the acronym test and
// the rules that look at a neighbouring letter.
bool isEnglishVowel(QChar c)
{
    return QStringView(u"aeiouy").contains(c);
}

// The letter names a to z, as acronyms are spelled.
const std::array<std::initializer_list<quint8>, 26> kLetterNames = {{
    {E, J},
    {B, Ii},
    {S, Ii},
    {D, Ii},
    {Ii},
    {E, F},
    {D, Zh, Ii},
    {E, J, Ch},
    {A, J},
    {D, Zh, E, J},
    {K, E, J},
    {E, L},
    {E, M},
    {E, N},
    {O, W},
    {P, Ii},
    {K, J, Uu},
    {A, R},
    {E, S},
    {T, Ii},
    {J, Uu},
    {V, Ii},
    {D, A, B, BackI, L, J, Uu},
    {E, K, S},
    {W, A, J},
    {Z, Ii},
}};

// Upper-case abbreviations that are spelled letter by letter. An entry matters when it contains a
// vowel letter, such as API; one without, such as HTML, would be spelled by the consonant rule of
// shouldSpellAsEnglishAcronym anyway.
const QSet<QString> &knownAcronyms()
{
    static const QSet<QString> set = [] {
        QSet<QString> acronyms;
        for (const char16_t *a :
            {u"AI", u"API", u"AR", u"ASR", u"ATM", u"BBC", u"CEO", u"CFO", u"CIA", u"CIO", u"CNN", u"COO", u"CPU",
                u"CRM", u"CSS", u"CTO", u"DIY", u"DNA", u"EQ", u"ERP", u"EU", u"FAQ", u"FBI", u"GDP", u"GPS", u"GPU",
                u"HDD", u"HR", u"HTML", u"HTTP", u"HTTPS", u"ID", u"IP", u"IQ", u"IT", u"JSON", u"JWT", u"KPI", u"LLM",
                u"MIT", u"ML", u"MVP", u"NBA", u"NLP", u"OK", u"OS", u"PDF", u"PR", u"RNA", u"ROI", u"SDK", u"SEO",
                u"SMM", u"SMS", u"SQL", u"SSD", u"SSH", u"SSL", u"TLS", u"TTS", u"UI", u"UK", u"UN", u"URL", u"USA",
                u"USB", u"UX", u"VIP", u"VPN", u"VR", u"WHO", u"XML", u"NIS", u"SAT", u"ACT", u"GPA", u"IB", u"AP"})
            acronyms.insert(QString::fromUtf16(a));
        return acronyms;
    }();
    return set;
}

// Words whose th is read as Z; in other words it becomes S, as in think. The whole word must
// match, in lower case and without apostrophes.
const QSet<QString> &voicedThWords()
{
    static const QSet<QString> set = [] {
        QSet<QString> words;
        for (const char16_t *w : {u"the", u"this", u"that", u"these", u"those", u"they", u"them", u"their", u"theirs",
                 u"there", u"then", u"than", u"thus", u"though", u"although"})
            words.insert(QString::fromUtf16(w));
        return words;
    }();
    return set;
}

// Units start with code 0; the callers mark the stress once the whole word is known.
void append(ZelmoraTtsG2p::Units &units, Ids ids)
{
    for (const quint8 id : ids)
        units.push_back({id, 0});
}

// What the letter rules know of the whole word.
struct EnglishWord {
    // A reference to the caller's string, which must stay alive and unchanged while the rules run.
    const QString &letters;
    qsizetype groups; // vowel groups: vowel letters not following another
    // The final e is not said, as in make.
    bool silentE;
    qsizetype longVowel; // the vowel before a silent final e, or -1
    bool voicedTh;
};

// The context a sequence rule requires beyond its letters. The two r conditions separate a final
// er in a longer word from er before a consonant or at the end of a short word.
enum class When { Always, AfterVowel, AtStart, VoicedTh, RAtWordEnd, RBeforeConsonantOrEnd };

// A letter sequence and its sounds, tried in this order at each position (longer sequences first).
struct SequenceRule {
    QStringView letters;
    When when;
    std::initializer_list<quint8> units;

    // Checks the context only; the caller has already found the letters at position i.
    bool applies(const EnglishWord &word, qsizetype i) const
    {
        const qsizetype after = i + letters.size();
        // True when the word ends after the sequence or a consonant follows: ir in bird is closed
        // by d, while er in hero is followed by o, so its letters are read one by one.
        const bool rClosed = after >= word.letters.size() || !isEnglishVowel(word.letters[after]);
        switch (when) {
        case When::Always:
            return true;
        case When::AfterVowel:
            return i > 0 && isEnglishVowel(word.letters[i - 1]);
        case When::AtStart:
            return i == 0;
        case When::VoicedTh:
            return word.voicedTh;
        case When::RAtWordEnd:
            // The word teacher has the vowel groups ea and e, so its er ends in E R; her has one
            // group and falls through to the Oe R rule.
            return after == word.letters.size() && word.groups > 1;
        case When::RBeforeConsonantOrEnd:
            return rClosed;
        }
        return false;
    }
};

// The first rule that fits wins, so order carries meaning. The sion after a vowel (vision, Zh)
// stands before the general one (tension, Sh), ough stands before ou, and the voiced th before the
// plain one. An empty sound list, as for gh away from the start, makes the letters silent.
const SequenceRule kSequenceRules[] = {
    {u"tion", When::Always, {Sh, BackI, N}},
    {u"sion", When::AfterVowel, {Zh, BackI, N}},
    {u"sion", When::Always, {Sh, BackI, N}},
    {u"eigh", When::Always, {E, J}},
    {u"ough", When::Always, {O, W}},
    {u"augh", When::Always, {O}},
    {u"igh", When::Always, {A, J}},
    {u"tch", When::Always, {Ch}},
    {u"dge", When::Always, {D, Zh}},
    {u"sch", When::Always, {Sh}},
    {u"sh", When::Always, {Sh}},
    {u"ch", When::Always, {Ch}},
    {u"th", When::VoicedTh, {Z}},
    {u"th", When::Always, {S}},
    {u"ph", When::Always, {F}},
    {u"wh", When::Always, {W}},
    {u"ck", When::Always, {K}},
    {u"ng", When::Always, {Ng}},
    {u"qu", When::Always, {K, W}},
    {u"kn", When::AtStart, {N}},
    {u"wr", When::AtStart, {R}},
    {u"ps", When::AtStart, {S}},
    {u"gh", When::AtStart, {G}},
    {u"gh", When::Always, {}},
    {u"ee", When::Always, {Ii}},
    {u"ea", When::Always, {Ii}},
    {u"oo", When::Always, {Uu}},
    {u"ou", When::Always, {A, W}},
    {u"ow", When::Always, {O, W}},
    {u"ai", When::Always, {E, J}},
    {u"ay", When::Always, {E, J}},
    {u"ei", When::Always, {E, J}},
    {u"ey", When::Always, {E, J}},
    {u"oi", When::Always, {O, J}},
    {u"oy", When::Always, {O, J}},
    {u"au", When::Always, {O}},
    {u"aw", When::Always, {O}},
    {u"ie", When::Always, {Ii}},
    {u"eu", When::Always, {J, Uu}},
    {u"ew", When::Always, {J, Uu}},
    // An r-coloured ending of a word of several syllables is ɛ r (teacher), elsewhere ø r (her, bird).
    {u"er", When::RAtWordEnd, {E, R}},
    {u"ir", When::RAtWordEnd, {E, R}},
    {u"ur", When::RAtWordEnd, {E, R}},
    {u"er", When::RBeforeConsonantOrEnd, {Oe, R}},
    {u"ir", When::RBeforeConsonantOrEnd, {Oe, R}},
    {u"ur", When::RBeforeConsonantOrEnd, {Oe, R}},
    {u"ar", When::RBeforeConsonantOrEnd, {A, R}},
    {u"or", When::RBeforeConsonantOrEnd, {O, R}},
};

// One letter that no sequence rule took.
void appendLetter(
    ZelmoraTtsG2p::Units &units, const QString &w, qsizetype i, bool silentE, bool longVowel, qsizetype groups)
{
    const QChar c = w[i];
    const QChar next = i + 1 < w.size() ? w[i + 1] : QChar();
    // The first of the two letters is skipped and the second is read on the next step, so happy
    // gets one P.
    if (!isEnglishVowel(c) && c == next)
        return; // a doubled consonant is said once
    if (silentE)
        return;
    // Before a silent e the vowel takes its long sound: the a of make gives E J.
    if (longVowel) {
        switch (c.unicode()) {
        case u'a':
            return append(units, {E, J});
        case u'e':
            return append(units, {Ii});
        case u'i':
            return append(units, {A, J});
        case u'o':
            return append(units, {O, W});
        case u'u':
            return append(units, {J, Uu});
        default:
            return append(units, {A});
        }
    }
    // A following e, i or y softens c and g: cent starts with S but cat with K, and gem starts
    // with D Zh. At the end of a word next is null, so the letter stays hard.
    const bool softening = next == u'e' || next == u'i' || next == u'y';
    switch (c.unicode()) {
    case u'a':
        // The a is Ae before a consonant, as in cat, and A at the end of the word or before a
        // vowel, as in sofa.
        return append(units, {!next.isNull() && !isEnglishVowel(next) ? Ae : A});
    case u'b':
        return append(units, {B});
    case u'c':
        return append(units, {softening ? S : K});
    case u'd':
        return append(units, {D});
    case u'e':
        return append(units, {E});
    case u'f':
        return append(units, {F});
    case u'g':
        return softening ? append(units, {D, Zh}) : append(units, {G});
    case u'h':
        return append(units, {H});
    case u'i':
        return append(units, {SmallI});
    case u'j':
        return append(units, {D, Zh});
    case u'k':
        return append(units, {K});
    case u'l':
        return append(units, {L});
    case u'm':
        return append(units, {M});
    case u'n':
        return append(units, {N});
    case u'o':
        return append(units, {O});
    case u'p':
        return append(units, {P});
    case u'q':
        return append(units, {K});
    case u'r':
        return append(units, {R});
    case u's':
        return append(units, {S});
    case u't':
        return append(units, {T});
    case u'u':
        return append(units, {A});
    case u'v':
        return append(units, {V});
    case u'w':
        return append(units, {W});
    case u'x':
        return append(units, {K, S});
    case u'y':
        // The reading of y depends on its place: J at the start (yes), SmallI inside (gym), and at
        // the end Ii in a word of several vowel groups (happy) or A J in a word of one (my).
        if (i == 0)
            return append(units, {J});
        if (i + 1 < w.size())
            return append(units, {SmallI});
        return groups > 1 ? append(units, {Ii}) : append(units, {A, J});
    case u'z':
        return append(units, {Z});
    // Anything outside a to z adds no sound.
    default:
        return;
    }
}

} // namespace

// Expects lower case. One specifically Kazakh letter rules Russian out at once, whatever else the
// word holds; otherwise one of щ, ё, ъ, ь or ц is needed. A word with neither kind, such as мама,
// is not called Russian.
bool ZelmoraTtsG2p::looksRussian(QStringView lowerWord)
{
    bool marker = false;
    for (const QChar c : lowerWord) {
        if (QStringView(u"әіңғүұқөһ").contains(c))
            return false;
        marker = marker || QStringView(u"щёъьц").contains(c);
    }
    return marker;
}

ZelmoraTtsG2p::Units ZelmoraTtsG2p::russianUnits(QStringView word)
{
    QString w = word.toString().toLower();
    // Apostrophes and accent marks go first, so that the letter positions and the neighbour checks
    // below see only letters. A written accent does not move the stress.
    w.remove(u'\'');
    w.remove(QChar(0x0301));
    const qsizetype vowels = std::count_if(w.begin(), w.end(), isRussianVowel);
    // This is an index among the vowels, not among the letters: машина has three vowels, so index
    // 1, the и, is stressed. A word with one vowel gets index 0.
    qsizetype stressed = vowels >= 2 ? vowels - 2 : 0; // the penultimate vowel, unless ё says otherwise
    // The number of vowels before the first ё is the index of that ё.
    if (const qsizetype yo = w.indexOf(u'ё'); yo >= 0)
        stressed = std::count_if(w.begin(), w.begin() + yo, isRussianVowel);

    Units units;
    units.reserve(w.size() + 4);
    qsizetype vowel = 0;
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QChar c = w[i];
        if (c == u'ь' || c == u'ъ')
            continue;
        // A consonant without a unit of its own is dropped silently; щ is the one letter here that
        // gives two.
        if (!isRussianVowel(c)) {
            if (c == u'щ')
                append(units, {Sh, J});
            else if (const quint8 id = kazakhConsonantUnit(c.unicode()); id != Unk)
                append(units, {id});
            continue;
        }
        // Compares first and counts afterwards, so vowel holds the index of the current vowel
        // during the test.
        const bool isStressed = vowel++ == stressed;
        // The letters е, я and ю take a J at the start of the word, after a vowel and after a hard
        // or soft sign, as the е in объект does after ъ.
        const bool iotated = i == 0 || isRussianVowel(w[i - 1]) || w[i - 1] == u'ь' || w[i - 1] == u'ъ';
        quint8 id = Unk;
        bool withJ = false;
        switch (c.unicode()) {
        case u'а':
            id = A;
            break;
        // Unstressed vowels are weakened: in контора the first о becomes A and the second, which
        // is stressed, stays O.
        case u'о':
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
            // An unstressed я keeps its A at the end of a word: станция is stressed on и and still
            // ends in J A.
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
            append(units, {J});
        // The stress code goes on the vowel and not on the J before it. Any ё is marked, so a word
        // with two of them has two marks.
        units.push_back({id, quint8(isStressed || c == u'ё' ? 1 : 0)});
    }
    return units;
}

// The acronym test comes first because it needs the original capitals; the lexicon and the rules
// work on lower case. The spelling rules are the last resort, for words that the lexicon does not
// have.
ZelmoraTtsG2p::Units ZelmoraTtsG2p::englishUnits(QStringView run)
{
    if (shouldSpellAsEnglishAcronym(run))
        return spellEnglishAcronym(run);
    const QString lower = run.toString().toLower();
    if (const std::optional<QString> code = lookupEnglishLexiconCode(lower))
        return decodeEnglishLexiconCode(*code);
    return englishRuleFallbackUnits(lower);
}

bool ZelmoraTtsG2p::shouldSpellAsEnglishAcronym(QStringView run)
{
    // A single letter, a longer word in capitals and anything with an apostrophe are read as
    // ordinary words.
    if (run.size() < 2 || run.size() > 5 || run.contains(u'\''))
        return false;
    const QString text = run.toString();
    // The text must be all capitals, and the second test refuses text that has no upper or lower
    // case at all.
    if (text != text.toUpper() || text == text.toLower())
        return false;
    if (knownAcronyms().contains(text))
        return true;
    // Letters without a vowel cannot be read as a word. As y counts as a vowel, an abbreviation
    // containing it is spelled only when it is listed.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return isEnglishVowel(c.toLower()); });
}

ZelmoraTtsG2p::Units ZelmoraTtsG2p::spellEnglishAcronym(QStringView run)
{
    Units units;
    qsizetype lastNameStart = -1;
    for (const QChar c : run) {
        const char16_t l = c.toLower().unicode();
        if (l < u'a' || l > u'z')
            continue;
        // Remembers where the latest letter name begins, so that the stress can be put in the last
        // one. It stays -1 if no letter was found, and then nothing is marked.
        lastNameStart = units.size();
        append(units, kLetterNames[l - u'a']);
    }
    // The stress falls on the last letter's name.
    for (qsizetype k = std::max<qsizetype>(lastNameStart, 0); lastNameStart >= 0 && k < units.size(); ++k) {
        // Only the first vowel of that name is marked: USA gives J Uu, E S, E J, and the mark goes
        // on the last E.
        if (isVowel(units[k].id)) {
            units[k].code = 1;
            break;
        }
    }
    return units;
}

ZelmoraTtsG2p::Units ZelmoraTtsG2p::englishRuleFallbackUnits(QStringView lowerWord)
{
    QString w = lowerWord.toString();
    // All later positions and the voiced th lookup refer to the word without apostrophes, so don't
    // is handled as dont.
    w.remove(u'\'');
    const qsizetype n = w.size();
    Units units;
    // A lone letter is read by its name, so b gives B Ii.
    if (n == 1 && w[0] >= u'a' && w[0] <= u'z') {
        append(units, kLetterNames[w[0].unicode() - u'a']);
    } else if (n > 0) {
        EnglishWord word {w, 0, false, -1, voicedThWords().contains(w)};
        // Counts the starts of vowel groups: teacher has ea and e, which makes two.
        for (qsizetype i = 0; i < n; ++i)
            word.groups += isEnglishVowel(w[i]) && !(i > 0 && isEnglishVowel(w[i - 1])) ? 1 : 0;
        // The final e is silent after a consonant other than l when the word has another vowel
        // group. It is silent in make, but said in table because of the l, and in the because it
        // is the only vowel.
        word.silentE = n >= 3 && w[n - 1] == u'e' && !isEnglishVowel(w[n - 2]) && w[n - 2] != u'l' && word.groups >= 2;
        // The long vowel must stand directly before the single consonant: index 1 in make, but -1
        // in dance, where n is in that place. The silentE test guarantees at least three letters,
        // so n - 3 is a valid index.
        word.longVowel = word.silentE && isEnglishVowel(w[n - 3]) ? n - 3 : -1;
        qsizetype i = 0;
        while (i < n) {
            const SequenceRule *rule
                = std::find_if(std::begin(kSequenceRules), std::end(kSequenceRules), [&](const SequenceRule &r) {
                      return QStringView(w).mid(i).startsWith(r.letters) && r.applies(word, i);
                  });
            // A rule takes all its letters, even when it gives no sound, so appendLetter does not
            // see them. In cheese the long vowel index points at the second e, but the ee rule has
            // already used it.
            if (rule != std::end(kSequenceRules)) {
                append(units, rule->units);
                i += rule->letters.size();
            } else {
                appendLetter(units, w, i, word.silentE && i == n - 1, i == word.longVowel, word.groups);
                ++i;
            }
        }
    }
    // Rule-read words are stressed on their first vowel; a word without a vowel gets no mark.
    for (PhonemeUnit &unit : units) {
        if (isVowel(unit.id)) {
            unit.code = 1;
            break;
        }
    }
    return units;
}
