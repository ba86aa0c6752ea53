/*
 * Converts between Zaze spelling and Cyrillic in both directions with fixed letter tables and a
 * few context rules. Reading a Zaze word first gathers its front and back signals and then walks
 * the letters once, since the signal that decides a vowel may stand after it. The compatibility
 * check runs the other way: it spells a Cyrillic candidate in Zaze, folds that spelling and
 * compares it with the given skeleton, retrying with a few altered spellings. Nothing is kept
 * between calls.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"

using namespace Qt::StringLiterals;

namespace {
constexpr char16_t kHamza = u'\u0621';
constexpr char16_t kAlef = u'\u0627';
constexpr char16_t kTeh = u'\u062A';
constexpr char16_t kHah = u'\u062D';
constexpr char16_t kSeen = u'\u0633';
constexpr char16_t kAin = u'\u0639';
constexpr char16_t kGhain = u'\u063A';
constexpr char16_t kQaf = u'\u0642';
constexpr char16_t kKaf = u'\u0643';
constexpr char16_t kHeh = u'\u0647';
constexpr char16_t kWaw = u'\u0648';
constexpr char16_t kAlefMaksura = u'\u0649';
constexpr char16_t kYeh = u'\u064A';
constexpr char16_t kHighHamzaAlef = u'\u0675';
constexpr char16_t kHighHamzaWaw = u'\u0676';
constexpr char16_t kHighHamzaU = u'\u0677';
constexpr char16_t kHighHamzaYeh = u'\u0678';
constexpr char16_t kKeheh = u'\u06A9';
constexpr char16_t kGaf = u'\u06AF';
constexpr char16_t kHehDoachashmee = u'\u06BE';
constexpr char16_t kVe = u'\u06C6';
constexpr char16_t kU = u'\u06C7';
constexpr char16_t kWe = u'\u06CB';
constexpr char16_t kAe = u'\u06D5';

// kAe is itself a vowel, but it signals frontness just as the two consonants do, so it is tested
// with them.
bool isFrontConsonant(char16_t c)
{
    return c == kKaf || c == kGaf || c == kAe;
}

bool isBackConsonant(char16_t c)
{
    return c == kQaf || c == kAin || c == kHah;
}

// The one-to-one part of the Zaze-to-Cyrillic table; 0 for letters the context rules handle or do not know.
char16_t tableLetter(char16_t c)
{
    switch (c) {
    case u'\u0628':
        return u'б';
    case u'\u067E':
        return u'п';
    case kHighHamzaAlef:
        return u'ә';
    case kTeh:
        return u'т';
    case u'\u062C':
        return u'ж';
    case u'\u0686':
        return u'ч';
    case kHah:
        return u'х';
    case u'\u062F':
        return u'д';
    case u'\u0631':
        return u'р';
    case kHighHamzaWaw:
        return u'ө';
    case u'\u0632':
        return u'з';
    case kSeen:
        return u'с';
    case kHighHamzaU:
        return u'ү';
    case u'\u0634':
        return u'ш';
    case kAin:
        return u'ғ';
    case u'\u0641':
        return u'ф';
    case kHighHamzaYeh:
        return u'і';
    case kQaf:
        return u'қ';
    case kAe:
        return u'е';
    case kKaf:
        return u'к';
    case kGaf:
        return u'г';
    case u'\u06AD':
        return u'ң';
    case u'\u0644':
        return u'л';
    case u'\u0645':
        return u'м';
    case u'\u0646':
        return u'н';
    case kWe:
        return u'у';
    case kHehDoachashmee:
        return u'һ';
    case kVe:
        return u'в';
    default:
        return 0;
    }
}

// The Zaze spelling of one lowercase Cyrillic letter; empty for the signs, null for letters the table lacks.
const char16_t *cyrillicToZaze(char16_t c)
{
    switch (c) {
    // The two vowels of a pair share one spelling, so frontness is lost here: а and ә both give
    // U+0627. This is why a candidate's spelling can be compared with a skeleton that has no front
    // markers.
    case u'а':
    case u'ә':
        return u"\u0627";
    case u'о':
    case u'ө':
        return u"\u0648";
    case u'ы':
    case u'і':
        return u"\u0649";
    case u'ұ':
    case u'ү':
        return u"\u06C7";
    case u'л':
        return u"\u0644";
    case u'р':
        return u"\u0631";
    case u'м':
        return u"\u0645";
    case u'н':
        return u"\u0646";
    case u'ң':
        return u"\u06AD";
    case u'и':
    case u'й':
        return u"\u064A";
    case u'ю':
        return u"\u064A\u06CB";
    case u'ь':
    case u'ъ':
        // The empty string drops the sign from the output; a null result would make the caller
        // copy the sign instead.
        return u"";
    case u'д':
        return u"\u062F";
    case u'с':
        return u"\u0633";
    case u'ж':
        return u"\u062C";
    case u'к':
        return u"\u0643";
    case u'г':
        return u"\u06AF";
    case u'в':
        return u"\u06C6";
    case u'ф':
        return u"\u0641";
    case u'ш':
    case u'щ':
        return u"\u0634";
    case u'з':
        return u"\u0632";
    case u'у':
        return u"\u06CB";
    case u'ц':
        return u"\u062A\u0633";
    case u'ч':
        return u"\u0686";
    case u'қ':
        return u"\u0642";
    case u'ғ':
        return u"\u0639";
    case u'п':
        return u"\u067E";
    case u'х':
        return u"\u062D";
    case u'б':
        return u"\u0628";
    case u'е':
    case u'э':
        return u"\u06D5";
    case u'һ':
        return u"\u06BE";
    case u'т':
        return u"\u062A";
    case u'я':
        return u"\u064A\u0627";
    case u'ё':
        return u"\u064A\u0648";
    default:
        return nullptr;
    }
}

// Knows lowercase letters only; an uppercase vowel counts as neither front nor back.
bool isCyrillicFrontVowel(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'е' || u == u'э' || u == u'і' || u == u'ү' || u == u'ә' || u == u'ө';
}

// The letters и and у are in neither vowel group, so a scan for frontness passes over them.
bool isCyrillicBackVowel(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'а' || u == u'о' || u == u'ы' || u == u'ю' || u == u'я' || u == u'ё' || u == u'ұ';
}

// Must notice everything normalizeZazeSkeleton changes: the letters in its switch and a doubled
// yeh. A letter added there but not here would stay unfolded in words that have nothing else to
// rewrite.
bool needsSkeletonRewrite(QStringView word)
{
    char16_t previous = 0;
    for (const QChar ch : word) {
        const char16_t c = ch.unicode();
        if (c == kHamza || c == kGhain || c == kHeh || (c >= kHighHamzaAlef && c <= kHighHamzaYeh) || c == kKeheh)
            return true;
        if (c == kYeh && previous == kYeh)
            return true;
        previous = c;
    }
    return false;
}

// Only the candidate's spelling is normalized here, so the skeleton must already be in normalized
// form or it may never match.
bool skeletonMatches(QStringView skeleton, const QString &candidate, bool simplifyTiSi)
{
    return Zaze2KzLetterRules::normalizeZazeSkeleton(Zaze2KzLetterRules::kzSegmentToZaze(candidate, simplifyTiSi))
        == skeleton;
}
} // namespace

bool Zaze2KzLetterRules::isZazeLetter(char16_t c)
{
    switch (c) {
    case kHamza:
    case kAlef:
    case u'\u0628':
    case kTeh:
    case u'\u062C':
    case kHah:
    case u'\u062F':
    case u'\u0631':
    case u'\u0632':
    case kSeen:
    case u'\u0634':
    case kAin:
    case kGhain:
    case kHighHamzaAlef:
    case kHighHamzaWaw:
    case kHighHamzaU:
    case kHighHamzaYeh:
    case u'\u067E':
    case u'\u0686':
    case kKeheh:
    case u'\u06AD':
    case kGaf:
    case kHehDoachashmee:
    case kVe:
    case kU:
    case kWe:
    case kAe:
        return true;
    default:
        // The ten consecutive code points from U+0641 to U+064A include kQaf, kKaf, kHeh, kWaw,
        // kAlefMaksura and kYeh, which is why those have no case above.
        return c >= u'\u0641' && c <= kYeh;
    }
}

// kYeh and kWe are not counted as vowels, so standing next to one of them does not turn a yeh into
// й.
bool Zaze2KzLetterRules::isZazeVowel(char16_t c)
{
    return c == kAlef || c == kWaw || c == kU || c == kAlefMaksura || c == kAe
        || (c >= kHighHamzaAlef && c <= kHighHamzaYeh);
}

bool Zaze2KzLetterRules::isZazeFrontMarker(char16_t c)
{
    return c == kHamza || (c >= kHighHamzaAlef && c <= kHighHamzaYeh);
}

bool Zaze2KzLetterRules::hasExplicitZazeFrontMarker(QStringView word)
{
    for (const QChar c : word) {
        if (isZazeFrontMarker(c.unicode()))
            return true;
    }
    return false;
}

QString Zaze2KzLetterRules::deterministicZazeToKz(QStringView word)
{
    if (word == u"\u0621\u064A\u0627")
        return QStringLiteral("иә");
    bool hasHamza = false, hasFront = false, hasBack = false;
    QString h;
    h.reserve(word.size());
    for (const QChar ch : word) {
        const char16_t c = ch.unicode();
        if (isZazeFrontMarker(c))
            hasHamza = true;
        else if (isFrontConsonant(c))
            hasFront = true;
        else if (isBackConsonant(c))
            hasBack = true;
        // The hamza marks the word and has no sound of its own. Leaving it out of h lets the
        // neighbour tests below see the letters on either side of it as adjacent.
        if (c != kHamza)
            h.append(ch);
    }
    if (h.isEmpty())
        return {};
    // A front marker settles the whole word. Without one, front signals win only if no back
    // consonant is present, and a word with no signal at all is read as back.
    const bool wordFront = hasHamza || (hasFront && !hasBack);
    // With both kinds of signal and no marker, each vowel is decided by its own surroundings: kQaf
    // kWaw kKaf kU gives қокү, as kWaw stands next to kQaf and kU next to kKaf.
    const bool resolveLocally = hasFront && hasBack && !hasHamza;
    // Positions outside the word read as 0, which equals no letter, so the lookahead and
    // lookbehind tests need no bounds checks.
    const auto at = [&h](qsizetype i) -> char16_t { return i >= 0 && i < h.size() ? h.at(i).unicode() : 0; };

    QString out;
    out.reserve(h.size() + 2);
    // Set once an ә has been written, after which each plain alef becomes а: hamza, kSeen, kAlef,
    // kTeh, kAlef gives сәта.
    bool aeWritten = false;
    const qsizetype n = h.size();
    for (qsizetype j = 0; j < n; ++j) {
        const char16_t c = at(j);
        // Letter groups are tested before the single letters they start with; otherwise the first
        // letter would be consumed alone. Teh and seen join into ц only before yeh or kAe, and are
        // read apart as т and с elsewhere.
        if (c == kTeh && at(j + 1) == kSeen && (at(j + 2) == kYeh || at(j + 2) == kAe)) {
            out.append(u'ц');
            // The extra step skips the seen, which ц already covers; the я and ю branches do the
            // same for their second letter.
            ++j;
        } else if (c == kYeh && at(j + 1) == kAlef && !(j == 0 && hasHamza && n == 2)) {
            // Yeh and alef join into я, except when they are the whole of a hamza-marked word;
            // there the later branches read them apart as и and ә.
            out.append(u'я');
            ++j;
        } else if (c == kYeh && j > 0 && at(j - 1) == kAlef && at(j + 1) == kAe && at(j + 2) == kVe) {
            // ...аев: the written й between а and ев is not pronounced apart
        } else if (c == kYeh && at(j + 1) == kWe) {
            out.append(u'ю');
            ++j;
        } else if (c == kAlef) {
            if (hasHamza && !hasBack && !aeWritten) {
                out.append(u'ә');
                aeWritten = true;
            } else {
                out.append(u'а');
            }
        } else if (c == kHighHamzaAlef) {
            // This letter carries its own frontness, so it gives ә even after an earlier ә or in a
            // word with back consonants.
            out.append(u'ә');
            aeWritten = true;
        } else if (c == kWaw || c == kU || c == kAlefMaksura) {
            // The position passed on is an index into h, the word without its hamzas, so h must be
            // passed with it and not the original word.
            const bool front = resolveLocally ? resolveLocalSyllableFrontness(h, j) : wordFront;
            if (c == kWaw)
                out.append(front ? u'ө' : u'о');
            else if (c == kU)
                out.append(front ? u'ү' : u'ұ');
            else
                out.append(front ? u'і' : u'ы');
        } else if (c == kYeh) {
            // Next to a vowel yeh is the glide й, otherwise the vowel и: kTeh kAlef kYeh gives
            // тай, kSeen kYeh kTeh gives сит. At the start of a word it is и even before a vowel.
            const bool glide = (j > 0 && isZazeVowel(at(j - 1))) || (j > 0 && isZazeVowel(at(j + 1)));
            out.append(glide ? u'й' : u'и');
        } else if (const char16_t letter = tableLetter(c)) {
            out.append(letter);
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

QString Zaze2KzLetterRules::normalizeZazeSkeleton(QStringView word)
{
    // A word with nothing to fold is returned as it is, without the letter-by-letter rebuild.
    if (!needsSkeletonRewrite(word))
        return word.toString();
    QString out;
    out.reserve(word.size());
    for (const QChar ch : word) {
        char16_t c = ch.unicode();
        switch (c) {
        case kHamza:
            // This continues the loop over the letters, so the hamza is dropped.
            continue;
        case kGhain:
            c = kAin;
            break;
        case kHeh:
            c = kHehDoachashmee;
            break;
        case kHighHamzaAlef:
            c = kAlef;
            break;
        case kHighHamzaWaw:
            c = kWaw;
            break;
        case kHighHamzaU:
            c = kU;
            break;
        case kHighHamzaYeh:
            c = kAlefMaksura;
            break;
        case kKeheh:
            c = kKaf;
            break;
        default:
            break;
        }
        // Compares with the last letter written and not the last one read, so two yehs separated
        // only by a dropped hamza also merge into one.
        if (c == kYeh && !out.isEmpty() && out.back().unicode() == kYeh)
            continue;
        out.append(QChar(c));
    }
    return out;
}

QString Zaze2KzLetterRules::kzSegmentToZaze(QStringView cyrillic, bool simplifyTiSi)
{
    QString text = cyrillic.toString();
    // Done before the letters are spelled out, because и and я one after the other would give two
    // yehs where я alone gives one.
    text.replace(u"ия"_s, u"я"_s);
    if (simplifyTiSi) {
        // Leaves out the ы: сый becomes kSeen kYeh, while without the flag it is kSeen
        // kAlefMaksura kYeh.
        text.replace(u"сый"_s, u"си"_s);
        text.replace(u"тый"_s, u"ти"_s);
    }
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : std::as_const(text)) {
        if (const char16_t *zaze = cyrillicToZaze(c.unicode()))
            out.append(QStringView(zaze));
        else
            out.append(c);
    }
    return out;
}

bool Zaze2KzLetterRules::isCandidateSkeletonCompatible(QStringView skeleton, QStringView candidate)
{
    const QString c = candidate.toString();
    // Both spellings of сый and тый are accepted, so the plain candidate is tried with and without
    // the simplification. The retries below use only the simplified form.
    if (skeletonMatches(skeleton, c, true) || skeletonMatches(skeleton, c, false))
        return true;
    // deterministicZazeToKz leaves out a yeh between alef and kAe kVe. Putting й back lets the
    // candidate match a skeleton that does have that yeh.
    if (c.contains(u"аев") && skeletonMatches(skeleton, QString(c).replace(u"аев"_s, u"айев"_s), true))
        return true;
    // The letter ц is spelled with teh and seen; this retry accepts a skeleton that has the seen
    // alone.
    if (c.contains(u'ц') && skeletonMatches(skeleton, QString(c).replace(u'ц', u'с'), true))
        return true;
    if (c.startsWith(u"қауіп") || c.startsWith(u"қаупі")) {
        // Tries the spelling without the і, so қауіпті is compared as қаупті.
        if (skeletonMatches(skeleton, QString(c).replace(u"қауіп"_s, u"қауп"_s), true))
            return true;
        // Changes only the first letter of the original candidate: қауіп is tried as хауіп,
        // spelled with kHah in place of kQaf and with its і kept.
        if (skeletonMatches(skeleton, u"х"_s + c.mid(1), true))
            return true;
    }
    return false;
}

bool Zaze2KzLetterRules::resolveLocalSyllableFrontness(QStringView word, qsizetype position)
{
    const qsizetype n = word.size();
    // A distance of up to n - 1 reaches the far end of the word even from its first or last
    // letter.
    for (qsizetype d = 1; d < n; ++d) {
        for (const qsizetype i : {position - d, position + d}) {
            // Once one side runs off the word, the search goes on along the other side alone.
            if (i < 0 || i >= n)
                continue;
            const char16_t c = word[i].unicode();
            if (isFrontConsonant(c))
                return true;
            if (isBackConsonant(c))
                return false;
        }
    }
    // No letter carries a signal, so the vowel is back, the same default as for a whole word.
    return false;
}

bool Zaze2KzLetterRules::hasFrontVowel(QStringView cyrillic)
{
    for (const QChar c : cyrillic) {
        if (isCyrillicFrontVowel(c))
            return true;
    }
    return false;
}

// Scans from the end, and the first vowel that belongs to either group decides.
bool Zaze2KzLetterRules::isWordLastSyllableFront(QStringView cyrillic)
{
    for (qsizetype i = cyrillic.size() - 1; i >= 0; --i) {
        if (isCyrillicBackVowel(cyrillic[i]))
            return false;
        if (isCyrillicFrontVowel(cyrillic[i]))
            return true;
    }
    // Reached only when no vowel decided. A final ь, or a к or г anywhere, then stands for
    // frontness: кит is front because of its к, while бит is not.
    return cyrillic.endsWith(u'ь') || cyrillic.contains(u'к') || cyrillic.contains(u'г');
}
