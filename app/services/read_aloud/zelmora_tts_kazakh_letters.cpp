/*
 * Reads a Cyrillic word by Kazakh letter rules and marks at most one vowel as stressed. wordUnits
 * uses the ending tables to find how many leading letters may carry the stress, turns letters into
 * units that remember their source letter, adjusts neighbouring consonants, and then marks the
 * last vowel within that stem. splitHyphenSuffix is a separate step for callers: it cuts off a
 * hyphenated ending, which can then be read through wordUnits with Stress::Unstressed. The tables
 * are constant or built once on first use, and their words are in lower case.
 */
#include "app/services/read_aloud/zelmora_tts_kazakh_letters.h"

#include "app/services/read_aloud/zelmora_tts_symbols.h"
#include "app/services/read_aloud/zelmora_tts_words.h"

#include <QSet>
#include <array>

using namespace ZelmoraTtsSymbols;

namespace {

// The letters that a word must end in, and how many of them fall outside the stressed stem.
struct SuffixRow {
    QStringView suffix;
    // May be shorter than the suffix. The letters in front then only prove that the ending is the
    // right one and stay in the stem: амын is matched, but just its last three letters are
    // removed.
    qsizetype strip;
};

// Longer and more specific endings first: the first row that fits wins.
constexpr std::array<SuffixRow, 170> kStressSuffixes = {{{u"маймын", 6}, {u"меймін", 6}, {u"баймын", 6}, {u"беймін", 6},
    {u"паймын", 6}, {u"пеймін", 6}, {u"майсыңдар", 9}, {u"мейсіңдер", 9}, {u"байсыңдар", 9}, {u"бейсіңдер", 9},
    {u"пайсыңдар", 9}, {u"пейсіңдер", 9}, {u"майсыздар", 9}, {u"мейсіздер", 9}, {u"байсыздар", 9}, {u"бейсіздер", 9},
    {u"пайсыздар", 9}, {u"пейсіздер", 9}, {u"майсың", 6}, {u"мейсің", 6}, {u"байсың", 6}, {u"бейсің", 6},
    {u"пайсың", 6}, {u"пейсің", 6}, {u"майсыз", 6}, {u"мейсіз", 6}, {u"байсыз", 6}, {u"бейсіз", 6}, {u"пайсыз", 6},
    {u"пейсіз", 6}, {u"маймыз", 6}, {u"мейміз", 6}, {u"баймыз", 6}, {u"бейміз", 6}, {u"паймыз", 6}, {u"пейміз", 6},
    {u"майды", 5}, {u"мейді", 5}, {u"байды", 5}, {u"бейді", 5}, {u"пайды", 5}, {u"пейді", 5}, {u"маған", 5},
    {u"меген", 5}, {u"баған", 5}, {u"беген", 5}, {u"паған", 5}, {u"пеген", 5}, {u"мадым", 5}, {u"медім", 5},
    {u"бадым", 5}, {u"бедім", 5}, {u"падым", 5}, {u"педім", 5}, {u"мадың", 5}, {u"медің", 5}, {u"бадың", 5},
    {u"бедің", 5}, {u"падың", 5}, {u"педің", 5}, {u"мадық", 5}, {u"медік", 5}, {u"бадық", 5}, {u"бедік", 5},
    {u"падық", 5}, {u"педік", 5}, {u"мады", 4}, {u"меді", 4}, {u"бады", 4}, {u"беді", 4}, {u"пады", 4}, {u"педі", 4},
    {u"масын", 5}, {u"месін", 5}, {u"басын", 5}, {u"бесін", 5}, {u"пасын", 5}, {u"песін", 5}, {u"маңыз", 5},
    {u"меңіз", 5}, {u"баңыз", 5}, {u"беңіз", 5}, {u"паңыз", 5}, {u"пеңіз", 5}, {u"сыңдар", 6}, {u"сіңдер", 6},
    {u"сыздар", 6}, {u"сіздер", 6}, {u"менен", 5}, {u"бенен", 5}, {u"пенен", 5}, {u"амын", 3}, {u"емін", 3},
    {u"ймын", 3}, {u"ймін", 3}, {u"рмын", 3}, {u"рмін", 3}, {u"ппын", 3}, {u"ппін", 3}, {u"пмын", 3}, {u"пмін", 3},
    {u"қанмын", 3}, {u"кенмін", 3}, {u"ғанмын", 3}, {u"генмін", 3}, {u"қпын", 3}, {u"кпін", 3}, {u"спын", 3},
    {u"спін", 3}, {u"збын", 3}, {u"збін", 3}, {u"тымын", 3}, {u"тімін", 3}, {u"дымын", 3}, {u"дімін", 3}, {u"ммын", 3},
    {u"ммін", 3}, {u"тпын", 3}, {u"тпін", 3}, {u"шпын", 3}, {u"шпін", 3}, {u"амыз", 3}, {u"еміз", 3}, {u"ймыз", 3},
    {u"йміз", 3}, {u"рмыз", 3}, {u"рміз", 3}, {u"ппыз", 3}, {u"ппіз", 3}, {u"пмыз", 3}, {u"пміз", 3}, {u"қанмыз", 3},
    {u"кенміз", 3}, {u"ғанмыз", 3}, {u"генміз", 3}, {u"қпыз", 3}, {u"кпіз", 3}, {u"спыз", 3}, {u"спіз", 3},
    {u"збыз", 3}, {u"збіз", 3}, {u"тымыз", 3}, {u"тіміз", 3}, {u"дымыз", 3}, {u"діміз", 3}, {u"ммыз", 3}, {u"мміз", 3},
    {u"сың", 3}, {u"сің", 3}, {u"асыз", 3}, {u"есіз", 3}, {u"йсыз", 3}, {u"йсіз", 3}, {u"арсыз", 3}, {u"ерсіз", 3},
    {u"ырсыз", 3}, {u"ірсіз", 3}, {u"жатсыз", 3}, {u"жүрсіз", 3}, {u"тұрсыз", 3}, {u"отырсыз", 3}, {u"қансыз", 3},
    {u"кенсіз", 3}, {u"ғансыз", 3}, {u"генсіз", 3}, {u"мсіз", 3}, {u"тсіз", 3}, {u"мен", 3}, {u"бен", 3}, {u"пен", 3}}};

QSet<QString> setOf(std::initializer_list<const char16_t *> words)
{
    QSet<QString> set;
    for (const char16_t *word : words)
        set.insert(QString::fromUtf16(word));
    return set;
}

// Small words that carry no stress of their own: wordUnits gives them a stem of length 0, so no
// vowel is marked.
const QSet<QString> &particles()
{
    static const QSet<QString> set = setOf({u"ма", u"ме", u"ба", u"бе", u"па", u"пе", u"ғой", u"қой", u"ғо", u"қо",
        u"да", u"де", u"та", u"те", u"ше", u"ақ", u"ау", u"ай", u"мыс", u"міс"});
    return set;
}

// Words that merely look as if they had an unstressed ending. Without this list төмен would match
// мен, leave the stem тө and be stressed on ө; with it the stress stays on the last vowel.
const QSet<QString> &lastVowelWords()
{
    static const QSet<QString> set = setOf({u"төмен", u"емен", u"семен", u"көлемін", u"әлемін", u"сәлемін", u"қаламын",
        u"адамын", u"ғаламын", u"заманын"});
    return set;
}

// Each entry ends in шы or ші, which takes no stress. stressStemLength removes exactly two
// letters, so a new entry must end in the same way.
const QSet<QString> &imperatives()
{
    static const QSet<QString> set
        = setOf({u"айтшы", u"берші", u"отыршы", u"келші", u"баршы", u"қойшы", u"тыңдашы", u"қарашы", u"тоқташы",
            u"көмектесші", u"күтші", u"жазшы", u"оқышы", u"тапшы", u"сөйлеші", u"айтыңызшы", u"беріңізші"});
    return set;
}

// Endings that may follow a dash. A word is split only when its last part is listed here:
// Алматы-да is, but ата-ана is not, because ана is a word and not an ending.
const QSet<QString> &hyphenSuffixes()
{
    static const QSet<QString> set = setOf({u"ға", u"ге", u"қа", u"ке", u"на", u"не", u"а", u"е", u"да", u"де", u"та",
        u"те", u"нда", u"нде", u"дан", u"ден", u"тан", u"тен", u"нан", u"нен", u"ды", u"ді", u"ты", u"ті", u"ны", u"ні",
        u"н", u"ның", u"нің", u"дың", u"дің", u"тың", u"тің", u"мен", u"бен", u"пен", u"лар", u"лер", u"дар", u"дер",
        u"тар", u"тер", u"ша", u"ше", u"дай", u"дей", u"тай", u"тей", u"сы", u"сі", u"ы", u"і", u"мыз", u"міз", u"ңыз",
        u"ңіз", u"лық", u"лік", u"дық", u"дік", u"тық", u"тік", u"сыз", u"сіз", u"ларға", u"лерге", u"дарға", u"дерге",
        u"тарға", u"терге", u"ларда", u"лерде", u"лардан", u"лерден", u"ларды", u"лерді", u"лардың", u"лердің",
        u"сында", u"сінде", u"сынан", u"сінен", u"сына", u"сіне", u"сын", u"сін", u"сымен", u"сімен", u"дағы", u"дегі",
        u"тағы", u"тегі", u"ндағы", u"ндегі", u"ақ", u"ай", u"ау"});
    return set;
}

// Words whose и is read ɯ (mostly followed by j).
constexpr std::array<QStringView, 26> kBackIPrefixes = {u"жиырм", u"жиын", u"жинал", u"жинақ", u"жина", u"қиын",
    u"қиял", u"қимыл", u"қинал", u"қина", u"қиса", u"қисық", u"қию", u"қия", u"сиыр", u"сияқт", u"сия", u"тиын",
    u"пияз", u"зиян", u"зиял", u"мият", u"шипа", u"диқан", u"иық", u"иін"};

// The letter у is absent, since wordUnits decides from its neighbours whether it is Uu or the
// glide W.
bool isVowelLetter(QChar c)
{
    return QStringView(u"аәеиоөұүыіэяюё").contains(c);
}

// One vowel letter's unit, or Unk.
quint8 vowelUnit(char16_t c)
{
    switch (c) {
    case u'а':
        return A;
    case u'ә':
        return Ae;
    case u'о':
        return O;
    case u'ө':
        return Oe;
    case u'ұ':
        return Upsilon;
    case u'ү':
        return Y;
    case u'ы':
        return BackI;
    case u'і':
        return SmallI;
    case u'и':
        return Ii;
    case u'э':
        return E;
    // The letters е, я, ю, ё and у also end up here; they can give two units or depend on their
    // neighbours, and wordUnits has its own case for each.
    default:
        return Unk;
    }
}

// A unit while the word is still being worked on, before the stress is known.
struct KazakhUnit {
    quint8 id;
    // Set from the id when the unit is added. Assimilation replaces consonants by consonants, so
    // the flag stays true to the id.
    bool vowel;
    // The index of the letter that the unit came from, in the cleaned lower-case word. One letter
    // may give two units, so unit positions cannot be compared with the stem length, but this
    // index can.
    qsizetype source;
};

// Drops a doubled final consonant that is said once (класс).
void simplifyFinalDouble(QList<KazakhUnit> &units)
{
    const qsizetype n = units.size();
    if (n < 2)
        return;
    // Works on sounds, not letters: класс ends in S S and loses the second. Only the listed
    // consonants are shortened, and only at the very end of the word.
    const KazakhUnit &last = units[n - 1];
    const KazakhUnit &before = units[n - 2];
    if (!last.vowel && !before.vowel && last.id == before.id
        && (last.id == M || last.id == L || last.id == S || last.id == T || last.id == N || last.id == P
            || last.id == F))
        units.removeLast();
}

// Returns the sound that left takes before right; right itself does not change. The n of көнбе
// becomes M before B, the n of түнгі becomes Ng before G, and the з of жазса becomes S. Pairs
// without a rule keep left as it is.
quint8 assimilated(quint8 left, quint8 right)
{
    if ((left == S || left == Z) && right == Sh)
        return Sh;
    if (left == Z && right == Zh)
        return Zh;
    if (left == S && right == Zh)
        return Sh;
    if (left == Z && right == S)
        return S;
    if (left == N && (right == B || right == P || right == M))
        return M;
    if (left == N && (right == Q || right == Gh || right == K || right == G))
        return Ng;
    return left;
}

// The length of the stem that carries the stress: the word less the ending that takes none.
qsizetype stressStemLength(QStringView w)
{
    const qsizetype n = w.size();
    const QString word = w.toString();
    // Has to come before the table, because these words would match one of its rows.
    if (lastVowelWords().contains(word))
        return n;
    if (imperatives().contains(word))
        return n - 2;
    // In бармады the row мады removes four letters and leaves бар, so the stress falls on its а.
    // In барамын the row амын removes three and leaves бара.
    for (const SuffixRow &row : kStressSuffixes) {
        // The word must be at least two letters longer than the ending.
        if (row.suffix.size() + 1 >= n || !w.endsWith(row.suffix))
            continue;
        const qsizetype s = n - row.strip;
        // The remaining stem needs a vowel letter to carry the stress; if it has none, the search
        // goes on with the later rows.
        if (s > 0 && std::any_of(w.begin(), w.begin() + s, isVowelLetter))
            return s;
    }
    // No ending fits, so the whole word is the stem and its last vowel is stressed.
    return n;
}

} // namespace

namespace ZelmoraTtsKazakhLetters {

// Expects lower case. Vowels, signs and unknown characters give Unk as well, so the caller has to
// check for it.
quint8 consonantUnit(char16_t c)
{
    switch (c) {
    case u'б':
        return B;
    case u'в':
        return V;
    case u'г':
        return G;
    case u'ғ':
        return Gh;
    case u'д':
        return D;
    case u'ж':
        return Zh;
    case u'з':
        return Z;
    case u'й':
        return J;
    case u'к':
        return K;
    case u'қ':
        return Q;
    case u'л':
        return L;
    case u'м':
        return M;
    case u'н':
        return N;
    case u'ң':
        return Ng;
    case u'п':
        return P;
    case u'р':
        return R;
    case u'с':
        return S;
    case u'т':
        return T;
    case u'ф':
        return F;
    case u'х':
        return X;
    case u'һ':
        return H;
    case u'ц':
        return Ts;
    case u'ч':
        return Ch;
    case u'ш':
        return Sh;
    default:
        return Unk; // щ is two units, handled by the callers
    }
}

// Characters that have no unit are left out, so the result can be shorter than the word, or empty.
ZelmoraTtsPhonemeUnits wordUnits(QStringView word, Stress stress)
{
    QString w = word.toString().toLower();
    // Removed before anything is measured, because the stem length and the source indices must
    // count the same letters.
    w.remove(u'\'');
    w.remove(QChar(0x0301));
    if (w.isEmpty())
        return {};
    // A stem of 0 means that no stress is wanted, either by the caller's choice or because the
    // word is a particle.
    const qsizetype stem = stress == Stress::Unstressed || particles().contains(w) ? 0 : stressStemLength(w);
    const bool backI = std::any_of(
        kBackIPrefixes.begin(), kBackIPrefixes.end(), [&](QStringView prefix) { return w.startsWith(prefix); });

    QList<KazakhUnit> units;
    units.reserve(w.size() + 4);
    // Records the source letter with each unit, which the search for the stressed vowel needs.
    const auto add = [&](quint8 id, qsizetype i) { units << KazakhUnit {id, isVowel(id), i}; };
    for (qsizetype i = 0; i < w.size(); ++i) {
        const char16_t c = w[i].unicode();
        const QChar prev = i > 0 ? w[i - 1] : QChar();
        const QChar next = i + 1 < w.size() ? w[i + 1] : QChar();
        switch (c) {
        case u'и':
            // The word иә is an exception in which и is a pure glide, giving J Ae.
            if (i == 0 && w == u"иә") {
                add(J, i);
            } else if (backI || next == u'ы') {
                // The back reading applies to the listed beginnings and to any и before ы: қиын
                // gives Q BackI J BackI N.
                add(BackI, i);
                // The letters я, ю and е bring their own J after и, so adding one here would
                // double it: қия is Q BackI J A.
                if (next != u'я' && next != u'ю' && next != u'е')
                    add(J, i);
            } else {
                add(Ii, i);
            }
            break;
        case u'е':
            // At the start of a word or after a vowel letter е is read with a J before it, as in
            // ел, J E L.
            if (i == 0 || isVowelLetter(prev))
                add(J, i);
            add(E, i);
            break;
        case u'я':
            add(J, i);
            add(A, i);
            break;
        case u'ю':
            add(J, i);
            add(Uu, i);
            break;
        case u'ё':
            add(J, i);
            add(O, i);
            break;
        case u'у':
            // Here у is a glide: after a vowel, as in тау, or at the start before one, as in
            // уақыт. After и it is read as a vowel.
            if ((i > 0 && isVowelLetter(prev) && prev != u'и') || (i == 0 && isVowelLetter(next))) {
                add(W, i);
            } else {
                add(Uu, i);
                // Between the vowel Uu and another vowel a W is inserted: туыс gives T Uu W BackI
                // S.
                if (isVowelLetter(next))
                    add(W, i);
            }
            break;
        case u'щ':
            add(Sh, i);
            add(J, i);
            break;
        default:
            // The hard and soft signs and anything else unknown match neither table and add
            // nothing.
            if (const quint8 vowel = vowelUnit(c); vowel != Unk)
                add(vowel, i);
            else if (const quint8 consonant = consonantUnit(c); consonant != Unk)
                add(consonant, i);
            break;
        }
    }
    simplifyFinalDouble(units);
    // Goes from left to right and compares each consonant with a right neighbour that has not been
    // changed yet, so a change does not spread back through a cluster.
    for (qsizetype k = 0; k + 1 < units.size(); ++k) {
        if (!units[k].vowel && !units[k + 1].vowel)
            units[k].id = assimilated(units[k].id, units[k + 1].id);
    }

    // Stays -1 when the word is to be unstressed or has no vowel, and then no unit is marked.
    qsizetype stressed = -1;
    if (stem >= 1) {
        for (qsizetype k = 0; k < units.size(); ++k) {
            // Later matches overwrite earlier ones, which leaves the last vowel whose letter lies
            // inside the stem.
            if (units[k].vowel && units[k].source < stem)
                stressed = k;
        }
        // If the stem gave no vowel unit, the last vowel of the whole word takes the stress.
        if (stressed < 0) {
            for (qsizetype k = 0; k < units.size(); ++k) {
                if (units[k].vowel)
                    stressed = k;
            }
        }
    }
    ZelmoraTtsPhonemeUnits out;
    out.reserve(units.size());
    for (qsizetype k = 0; k < units.size(); ++k)
        out << ZelmoraTtsPhonemeUnit {units[k].id, quint8(k == stressed ? 1 : 0)};
    return out;
}

std::pair<QString, QString> splitHyphenSuffix(const QString &word)
{
    // Each kind of dash is tried at its last occurrence, the plain hyphen first, and the first
    // split that gives a listed ending is used.
    for (const QChar dash : {QChar(u'-'), QChar(u'–'), QChar(u'—')}) {
        const qsizetype at = word.lastIndexOf(dash);
        // Covers a dash that is missing, and one at the very start or end, where there would be no
        // word or no ending.
        if (at <= 0 || at == word.size() - 1)
            continue;
        const QString base = ZelmoraTtsWords::trimmed(word.left(at));
        const QString suffix = ZelmoraTtsWords::trimmed(word.mid(at + 1));
        // The comparison ignores case, but both parts are returned as they were written.
        if (!base.isEmpty() && hyphenSuffixes().contains(suffix.toLower()))
            return {base, suffix};
    }
    // No listed ending: the word comes back whole, with its dashes, and an empty second part tells
    // the caller so.
    return {word, QString()};
}

} // namespace ZelmoraTtsKazakhLetters
