/*
 * Turns an English word into a pronunciation code and a code into phoneme units. A single shared
 * table sits behind a mutex: ensureLoaded() fills it from the bundle, and lookupCode() takes its
 * own reference to it and tries the word as listed, then its inflections, then a split into two
 * listed words. The endings lookupCode() appends are written in the same code letters as the
 * table, so decodeCode() reads listed and derived codes alike. Until a load has finished,
 * lookupCode() finds nothing, so callers await ensureLoaded() first.
 */
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"

#include "app/platform/files/asset_bundle.h"
#include "app/services/read_aloud/zelmora_tts_english_lexicon.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"
#include "app/utils/async/single_flight.h"
#include "engine/thread_hand_off.h"

#include <QFuture>
#include <QMutex>
#include <memory>
#include <qcoro/qcorofuture.h>

using namespace ZelmoraTtsSymbols;

namespace {

using Lexicon = ZelmoraTtsEnglishLexicon;

const QString kLexiconKey = QStringLiteral("assets/runtime/zelmora_tts_en_lexicon.gz");
// The same list as a compact table, written from the gzip asset by zelmora-tool when the program is built.
const QString kCompactLexiconKey = QStringLiteral("assets/runtime/zelmora_tts_en_lexicon.bin");

// Absent (null) until a load ends; written on the UI thread, read by the phonemizer on any thread.
QMutex lexiconMutex;
std::shared_ptr<const Lexicon> lexicon;

// Hands out a counted reference taken under the lock, so a reader keeps its table alive even if
// setLexicon() swaps it meanwhile.
std::shared_ptr<const Lexicon> currentLexicon()
{
    QMutexLocker lock(&lexiconMutex);
    return lexicon;
}

void setLexicon(std::shared_ptr<const Lexicon> value)
{
    QMutexLocker lock(&lexiconMutex);
    lexicon = std::move(value);
}

// Null means that neither asset could be read; loadLexicon() turns that into an empty lexicon.
std::shared_ptr<const Lexicon> loadFromBundle(const AssetBundle &bundle)
{
    try {
        return Lexicon::mapFile(bundle.filePath(kCompactLexiconKey));
    } catch (const std::exception &) {
        // missing or damaged: the gzip list holds the same words
    }
    try {
        return Lexicon::fromGzip(bundle.load(kLexiconKey));
    } catch (const std::exception &) {
        return nullptr; // reading aloud goes on with the letter rules
    }
}

std::optional<QString> entry(const Lexicon &map, const QString &word)
{
    return map.code(word);
}

// Picks the ending by the last sound of the code, not by the spelling: a code ending in "t" gains
// "s", one ending in "S" gains the extra syllable "9z", and one ending in "n" or a vowel gains
// "z".
QString pluralSuffixCode(QStringView code)
{
    if (code.isEmpty())
        return QStringLiteral("s");
    const QChar last = code.back();
    if (QStringView(u"szSZCJ").contains(last))
        return QStringLiteral("9z");
    if (QStringView(u"ptkfT").contains(last))
        return QStringLiteral("s");
    return QStringLiteral("z");
}

QCoro::Task<> loadLexicon()
{
    // Mapping is quick, but the gzip fallback inflates and parses some hundred thousand lines: off the UI thread.
    QCoro::Task<std::shared_ptr<const Lexicon>> future
        = threadHandOff::run([bundle = AssetBundle::root()] { return loadFromBundle(bundle); });
    // The worker only returns the table; storing it is left to the code after the await.
    const std::shared_ptr<const Lexicon> loaded = co_await future;
    // A failed load leaves alone a lexicon that was set while it ran, and stores the empty one
    // only when there is none.
    if (loaded)
        setLexicon(loaded);
    else if (!currentLexicon())
        setLexicon(Lexicon::empty());
}

} // namespace

namespace ZelmoraTtsLexiconLookup {

QCoro::Task<> ensureLoaded()
{
    // An empty lexicon also counts as present, so a failed load is not repeated until forget() has
    // been called.
    if (currentLexicon())
        co_return;
    static SingleFlight<> load;
    co_await load.run([] { return loadLexicon(); });
}

void loadFromGzipBytes(QByteArrayView bytes)
{
    // The bytes are parsed before the lock is taken, so when parsing throws the previous lexicon
    // stays in use.
    setLexicon(Lexicon::fromGzip(bytes));
}

void forget()
{
    setLexicon(nullptr);
}

std::optional<QString> lookupCode(const QString &w)
{
    // One reference serves the whole lookup, so every attempt below reads the same table.
    const std::shared_ptr<const Lexicon> held = currentLexicon();
    if (!held || held->isEmpty())
        return std::nullopt;
    const Lexicon &map = *held;
    // The listed form comes first, so an irregular word is not overruled by a derived ending.
    if (std::optional<QString> code = entry(map, w))
        return code;

    const qsizetype n = w.size();
    const auto stem = [&](qsizetype cut) { return w.left(n - cut); };
    // The length limits here and below keep very short stems out: this one leaves at least two
    // letters, the "ing" rule at least three.
    if (n >= 4 && w.endsWith(u"'s")) {
        if (const std::optional<QString> code = entry(map, stem(2)))
            return *code + pluralSuffixCode(*code);
    }
    if (n >= 6 && w.endsWith(u"ing")) {
        // The bare stem goes before the one with its "e" restored: "making" tries "mak", then
        // "make".
        for (const QString &s : {stem(3), stem(3) + u'e'}) {
            if (const std::optional<QString> code = entry(map, s))
                return *code + QStringLiteral("9N");
        }
    }
    if (n >= 5 && w.endsWith(u"ed")) {
        for (const QString &s : {stem(2), stem(2) + u'e'}) {
            if (const std::optional<QString> code = entry(map, s)) {
                // The sound of the ending follows the stem's code: after "t" or "d" it is a
                // syllable ("wanted"), after a voiceless sound "t", otherwise "d". An empty code
                // has no last sound and gets "d".
                const QChar last = code->isEmpty() ? QChar() : code->back();
                if (last == u't' || last == u'd')
                    return *code + QStringLiteral("9d");
                if (!last.isNull() && QStringView(u"pkfTsSC").contains(last))
                    return *code + u't';
                return *code + u'd';
            }
        }
    }
    if (n >= 5 && w.endsWith(u"ly")) {
        if (const std::optional<QString> code = entry(map, stem(2)))
            return *code + QStringLiteral("li");
    }
    // Tried before the plain "s": "boxes" resolves through "box" here, while "makes", if "mak" is
    // not listed, falls through to "make" below.
    if (n >= 5 && w.endsWith(u"es")) {
        if (const std::optional<QString> code = entry(map, stem(2)))
            return *code + QStringLiteral("9z");
    }
    if (n >= 4 && w.endsWith(u's')) {
        if (const std::optional<QString> code = entry(map, stem(1)))
            return *code + pluralSuffixCode(*code);
    }
    // A compound keeps only the stress of its first part.
    if (n >= 6 && !w.contains(u'\'')) {
        // The shortest listed first part whose remainder is also listed wins, and both parts have
        // at least three letters: "sunflower" is cut at 3 to 6, starting with "sun" and "flower".
        // The parts must be listed themselves; no inflection is derived for them.
        for (qsizetype i = 3; i <= n - 3; ++i) {
            const std::optional<QString> left = entry(map, w.left(i));
            if (!left)
                continue;
            if (std::optional<QString> right = entry(map, w.mid(i)))
                return *left + right->remove(u'!');
        }
    }
    return std::nullopt;
}

ZelmoraTtsPhonemeUnits decodeCode(QStringView code)
{
    ZelmoraTtsPhonemeUnits units;
    units.reserve(code.size() + 2);
    // pending holds a "!" until the next code letter, and seen records that a stress has already
    // passed.
    bool pending = false;
    bool seen = false;
    for (qsizetype k = 0; k < code.size(); ++k) {
        const char16_t c = code[k].unicode();
        if (c == u'!') {
            pending = true;
            continue;
        }
        const quint8 stress = pending ? 1 : 0;
        // Unk stands for "no glide". A glide becomes a second unit without stress, so a stressed
        // diphthong carries the mark on its first unit only.
        const auto vowel = [&](quint8 id, quint8 glide = Unk) {
            units.push_back({id, stress});
            if (glide != Unk)
                units.push_back({glide, 0});
        };
        const auto consonant = [&](quint8 id) { units.push_back({id, 0}); };
        switch (c) {
        case u'p':
            consonant(P);
            break;
        case u'b':
            consonant(B);
            break;
        case u't':
            consonant(T);
            break;
        case u'd':
            consonant(D);
            break;
        case u'k':
            consonant(K);
            break;
        case u'g':
            consonant(G);
            break;
        case u'f':
            consonant(F);
            break;
        case u'v':
            consonant(V);
            break;
        // "T" and "D" share the units of "s" and "z"; the codes keep them apart, the units do not.
        case u'T':
            consonant(S);
            break;
        case u'D':
            consonant(Z);
            break;
        case u's':
            consonant(S);
            break;
        case u'z':
            consonant(Z);
            break;
        case u'S':
            consonant(Sh);
            break;
        case u'Z':
            consonant(Zh);
            break;
        case u'h':
            consonant(H);
            break;
        case u'C':
            consonant(Ch);
            break;
        case u'J':
            consonant(D);
            consonant(Zh);
            break;
        case u'm':
            consonant(M);
            break;
        case u'n':
            consonant(N);
            break;
        case u'N':
            consonant(Ng);
            break;
        case u'l':
            consonant(L);
            break;
        case u'r':
            consonant(R);
            break;
        case u'y':
            consonant(J);
            break;
        case u'w':
            consonant(W);
            break;
        case u'0':
            vowel(A);
            break;
        case u'1':
            vowel(Ae);
            break;
        // An unstressed 2 after the stress and before the end is the reduced vowel.
        case u'2':
            // In "!12n" the 2 gives BackI; in "!12" it is the last letter and gives A.
            vowel(!pending && seen && k != code.size() - 1 ? BackI : A);
            break;
        case u'3':
            vowel(O);
            break;
        case u'4':
            vowel(A, W);
            break;
        case u'5':
            vowel(A, J);
            break;
        case u'6':
            vowel(E);
            break;
        case u'7':
            // The stress also picks the vowel here: Oe when stressed, E when not, each followed by
            // R.
            pending ? vowel(Oe, R) : vowel(E, R);
            break;
        case u'8':
            vowel(E, J);
            break;
        case u'9':
            vowel(SmallI);
            break;
        case u'i':
            vowel(Ii);
            break;
        case u'o':
            vowel(O, W);
            break;
        case u'x':
            vowel(O, J);
            break;
        case u'U':
            vowel(Upsilon);
            break;
        case u'u':
            vowel(Uu);
            break;
        // An unknown letter adds no unit, yet it still uses up a pending stress below.
        default:
            break;
        }
        // Reached by every letter except "!", whose continue carries the mark over to the next
        // one.
        seen = seen || pending;
        pending = false;
    }
    return units;
}

} // namespace ZelmoraTtsLexiconLookup
