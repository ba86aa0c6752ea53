/*
 * Turns a run of Latin letters into phoneme units. runUnits tries three ways in order: spelling as
 * an acronym, the lexicon, then the letter rules. The rules walk the word from left to right,
 * taking the first fitting entry of kSequenceRules and falling back to appendLetter for a single
 * letter. Spelling and rules append their units unstressed and set one stress at the end, on the
 * last letter's name for an acronym and on the first vowel for a word.
 */
#include "app/services/read_aloud/zelmora_tts_english_letters.h"

#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"

#include <QSet>
#include <array>
#include <initializer_list>

using namespace ZelmoraTtsSymbols;

namespace {

using Ids = std::initializer_list<quint8>;

// Knows lower-case letters only, so callers lower the case first. Counting y as a vowel also keeps
// GYM from being spelled as a run without vowels.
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

// Built once, on first use. The entries are compared with the run as written, so they must be in
// capitals. Listing matters for those with a vowel, such as USA; a short one without, such as BBC,
// would be spelled anyway.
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

// Compared with the whole word, not its beginning: "this" takes the Z of the voiced rule, while
// "thin" falls through to S.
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

// What the letter rules know of the whole word.
struct EnglishWord {
    // Refers to the string owned by ruleUnits, which must stay alive and unchanged while the rules
    // run, as the other fields are worked out from it.
    const QString &letters;
    qsizetype groups; // vowel groups: vowel letters not following another
    bool silentE;
    qsizetype longVowel; // the vowel before a silent final e, or -1
    bool voicedTh;
};

// The conditions on a sequence's surroundings. RAtWordEnd also wants more than one vowel group:
// "teacher" has two (ea, e) and qualifies, "her" has one and does not.
enum class When { Always, AfterVowel, AtStart, VoicedTh, RAtWordEnd, RBeforeConsonantOrEnd };

// A letter sequence and its sounds, tried in this order at each position (longer sequences first).
struct SequenceRule {
    QStringView letters;
    When when;
    // An empty list still uses up the letters but adds no sound: in "straight" the ai gives E J
    // and the gh after it is passed over.
    std::initializer_list<quint8> units;

    bool applies(const EnglishWord &word, qsizetype i) const
    {
        // The caller has already matched the letters at i, so after is at most the word's length.
        const qsizetype after = i + letters.size();
        // True when no vowel follows the sequence. In "bird" the d closes ir; in "hero" the o
        // follows er, so the r rules do not apply and e and r are read singly.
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
            return after == word.letters.size() && word.groups > 1;
        case When::RBeforeConsonantOrEnd:
            return rClosed;
        }
        return false;
    }
};

// The first entry that fits wins, so longer sequences must precede the shorter ones they begin
// with (eigh before ei), and a conditional entry must precede the general one for the same
// letters. With sion, "vision" has a vowel before it and takes Zh; "mission" has an s there and
// takes Sh.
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
    ZelmoraTtsPhonemeUnits &units, const QString &w, qsizetype i, bool silentE, bool longVowel, qsizetype groups)
{
    const QChar c = w[i];
    // Null at the last letter, which then counts neither as a consonant nor as a softening vowel.
    const QChar next = i + 1 < w.size() ? w[i + 1] : QChar();
    // The first of the pair is dropped and the second is read in its own turn, so "letter" gives
    // one T.
    if (!isEnglishVowel(c) && c == next)
        return; // a doubled consonant is said once
    if (silentE)
        return;
    if (longVowel) {
        switch (c.unicode()) {
        case u'a':
            return appendUnstressed(units, {E, J});
        case u'e':
            return appendUnstressed(units, {Ii});
        case u'i':
            return appendUnstressed(units, {A, J});
        case u'o':
            return appendUnstressed(units, {O, W});
        case u'u':
            return appendUnstressed(units, {J, Uu});
        default:
            return appendUnstressed(units, {A});
        }
    }
    // Used by c and g alone: c is S in "city" and K in "cat".
    const bool softening = next == u'e' || next == u'i' || next == u'y';
    switch (c.unicode()) {
    case u'a':
        // Ae stands before a consonant, as in "cat"; before a vowel or at the word's end, as in
        // "sofa", it is A.
        return appendUnstressed(units, {!next.isNull() && !isEnglishVowel(next) ? Ae : A});
    case u'b':
        return appendUnstressed(units, {B});
    case u'c':
        return appendUnstressed(units, {softening ? S : K});
    case u'd':
        return appendUnstressed(units, {D});
    case u'e':
        return appendUnstressed(units, {E});
    case u'f':
        return appendUnstressed(units, {F});
    case u'g':
        return softening ? appendUnstressed(units, {D, Zh}) : appendUnstressed(units, {G});
    case u'h':
        return appendUnstressed(units, {H});
    case u'i':
        return appendUnstressed(units, {SmallI});
    case u'j':
        return appendUnstressed(units, {D, Zh});
    case u'k':
        return appendUnstressed(units, {K});
    case u'l':
        return appendUnstressed(units, {L});
    case u'm':
        return appendUnstressed(units, {M});
    case u'n':
        return appendUnstressed(units, {N});
    case u'o':
        return appendUnstressed(units, {O});
    case u'p':
        return appendUnstressed(units, {P});
    case u'q':
        return appendUnstressed(units, {K});
    case u'r':
        return appendUnstressed(units, {R});
    case u's':
        return appendUnstressed(units, {S});
    case u't':
        return appendUnstressed(units, {T});
    case u'u':
        return appendUnstressed(units, {A});
    case u'v':
        return appendUnstressed(units, {V});
    case u'w':
        return appendUnstressed(units, {W});
    case u'x':
        return appendUnstressed(units, {K, S});
    case u'y':
        // The sound of y depends on its place: J at the start ("yes"), SmallI inside ("gym"), and
        // at the end Ii when the word has another vowel group ("happy") or A J when it has none
        // ("sky").
        if (i == 0)
            return appendUnstressed(units, {J});
        if (i + 1 < w.size())
            return appendUnstressed(units, {SmallI});
        return groups > 1 ? appendUnstressed(units, {Ii}) : appendUnstressed(units, {A, J});
    case u'z':
        return appendUnstressed(units, {Z});
    default:
        // A character outside a to z adds no unit, and the caller still moves past it.
        return;
    }
}

} // namespace

namespace ZelmoraTtsEnglishLetters {

ZelmoraTtsPhonemeUnits runUnits(QStringView run)
{
    // Must come before lowering the case, because the capitals are the evidence: "IT" is spelled,
    // while "it" goes on to the lexicon.
    if (shouldSpellAsAcronym(run))
        return spellAcronym(run);
    const QString lower = run.toString().toLower();
    // A listed pronunciation is returned as decoded; the stress rule at the end of ruleUnits does
    // not touch it.
    if (const std::optional<QString> code = ZelmoraTtsLexiconLookup::lookupCode(lower))
        return ZelmoraTtsLexiconLookup::decodeCode(*code);
    return ruleUnits(lower);
}

bool shouldSpellAsAcronym(QStringView run)
{
    if (run.size() < 2 || run.size() > 5 || run.contains(u'\''))
        return false;
    const QString text = run.toString();
    // The first half rejects a run with any small letter. The second rejects one without cased
    // letters, which would equal its own upper case.
    if (text != text.toUpper() || text == text.toLower())
        return false;
    if (knownAcronyms().contains(text))
        return true;
    // Reached by capitals that are not listed: "XKCD" has no vowel and is spelled, "NASA" has some
    // and is read as a word.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return isEnglishVowel(c.toLower()); });
}

ZelmoraTtsPhonemeUnits spellAcronym(QStringView run)
{
    ZelmoraTtsPhonemeUnits units;
    // Stays -1 when the run holds no letter from a to z, and the stress loop is then skipped.
    qsizetype lastNameStart = -1;
    for (const QChar c : run) {
        const char16_t l = c.toLower().unicode();
        if (l < u'a' || l > u'z')
            continue;
        // Overwritten at each letter, so after the loop it marks where the last name begins. USA
        // gives J Uu, E S, E J, and the stress goes to the E of the final pair.
        lastNameStart = units.size();
        appendUnstressed(units, kLetterNames[l - u'a']);
    }
    // The stress falls on the last letter's name.
    for (qsizetype k = std::max<qsizetype>(lastNameStart, 0); lastNameStart >= 0 && k < units.size(); ++k) {
        if (isVowel(units[k].id)) {
            units[k].code = 1;
            break;
        }
    }
    return units;
}

ZelmoraTtsPhonemeUnits ruleUnits(QStringView lowerWord)
{
    QString w = lowerWord.toString();
    // Removed before the length is taken, so every index below refers to the cleaned word: "don't"
    // is read as "dont". A run of apostrophes alone leaves nothing and returns no units.
    w.remove(u'\'');
    const qsizetype n = w.size();
    ZelmoraTtsPhonemeUnits units;
    // A lone letter is read by its name, so "b" gives B Ii rather than the bare B of appendLetter.
    if (n == 1 && w[0] >= u'a' && w[0] <= u'z') {
        appendUnstressed(units, kLetterNames[w[0].unicode() - u'a']);
    } else if (n > 0) {
        EnglishWord word {w, 0, false, -1, voicedThWords().contains(w)};
        // Counts a vowel only when no vowel precedes it: "teacher" has ea and e, which makes 2.
        // The silent e test below needs this count finished.
        for (qsizetype i = 0; i < n; ++i)
            word.groups += isEnglishVowel(w[i]) && !(i > 0 && isEnglishVowel(w[i - 1])) ? 1 : 0;
        // Wanting two groups keeps the e of "the", its only vowel, sounded. An l before the e also
        // keeps it sounded, as in "table"; "make" passes and loses it.
        word.silentE = n >= 3 && w[n - 1] == u'e' && !isEnglishVowel(w[n - 2]) && w[n - 2] != u'l' && word.groups >= 2;
        // Only a vowel one consonant away from the silent e becomes long: "make" gives 4 - 3 = 1,
        // the a, read as E J. In "dance" an n stands there, so the a stays short though the e is
        // still silent.
        word.longVowel = word.silentE && isEnglishVowel(w[n - 3]) ? n - 3 : -1;
        qsizetype i = 0;
        while (i < n) {
            const SequenceRule *rule
                = std::find_if(std::begin(kSequenceRules), std::end(kSequenceRules), [&](const SequenceRule &r) {
                      return QStringView(w).mid(i).startsWith(r.letters) && r.applies(word, i);
                  });
            if (rule != std::end(kSequenceRules)) {
                appendUnstressed(units, rule->units);
                // Steps over the whole sequence, so its letters are not read again singly.
                i += rule->letters.size();
            } else {
                // Reached only when no sequence took the letter, so a long vowel inside a pair
                // keeps the pair's sound: "cheese" marks its second e, but ee has already used it.
                appendLetter(units, w, i, word.silentE && i == n - 1, i == word.longVowel, word.groups);
                ++i;
            }
        }
    }
    // Serves the single-letter branch as well. Units without a vowel stay unstressed.
    for (ZelmoraTtsPhonemeUnit &unit : units) {
        if (isVowel(unit.id)) {
            unit.code = 1;
            break;
        }
    }
    return units;
}

} // namespace ZelmoraTtsEnglishLetters
