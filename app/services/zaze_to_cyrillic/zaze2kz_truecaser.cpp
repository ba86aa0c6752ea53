/*
 * Turns the chosen lowercase Cyrillic readings into cased words, one per span. Words are handled
 * from left to right, because a word after a hyphen may ask whether the one before it got a
 * capital. For each word an ordered list of rules runs and the first that returns decides:
 * abbreviations, then plain names and common words, then the neighbours of words in casing class
 * 3. The network's all-capitals signal counts near the top of that list, its first-letter signal
 * only where the other rules leave the case open.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_truecaser.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"

#include <initializer_list>

namespace {
using Words = std::initializer_list<QStringView>;

// Matched as whole words, so an inflected form counts only when listed: "ауданының" is here,
// "ауданында" is not.
const Words kNameContextWords
    = {u"аға", u"ағам", u"ағамыз", u"ағаның", u"ағай", u"апа", u"апам", u"апамыз", u"апай", u"тәте", u"тәтем", u"әпке",
        u"әпкем", u"ата", u"атам", u"атамыз", u"әже", u"көке", u"жеңге", u"батыр", u"хан", u"би", u"ақын", u"жазушы",
        u"мырза", u"ханым", u"ұстаз", u"профессор", u"академик", u"сұлтан", u"облысы", u"облысының", u"ауданы",
        u"ауданының", u"қаласы", u"қаласының", u"ауылы", u"өзені", u"көлі", u"тауы", u"теңізі", u"көшесі", u"даңғылы"};
const Words kPersonalPronouns = {u"мен", u"сен", u"сіз", u"ол", u"біз", u"олар", u"сіздер", u"сендер"};
const Words kCommonContextWords = {u"су", u"суы", u"бұлақ", u"көз", u"көзі", u"жанары", u"аспан", u"ауа", u"тамшы",
    u"шық", u"ел", u"ой", u"өмір", u"нарық", u"жұмыс", u"қанат", u"дем", u"түрде", u"жүрек", u"көңіл", u"сөз", u"тіл",
    u"жол", u"үкім", u"үкімі", u"оқыды", u"сөйледі", u"жүрді", u"өсті"};
const Words kSpeechAndMotionVerbs = {u"келді", u"келе", u"келеді", u"келіп", u"келген", u"кетті", u"кете", u"кетіп",
    u"кеткен", u"айтты", u"айтады", u"айтып", u"деді", u"дейді", u"деп", u"сұрады", u"сұрайды", u"күлді", u"жылады",
    u"отыр", u"отырды", u"тұр", u"тұрды", u"барды", u"қайтты", u"жазды", u"шақырды"};
const Words kEyeAndWaterWords = {u"жанары", u"көзі", u"суы", u"су"};
// Checked before the endings below: "остров" ends in "ов" and would otherwise pass for a surname.
const Words kNonSurnameWords = {u"плов", u"клев", u"готов", u"здоров", u"суров", u"основ", u"голов", u"слов", u"улов",
    u"остров", u"коров", u"дров", u"кров", u"снова", u"основа", u"корова", u"голова", u"слова", u"готова", u"здорова",
    u"нова", u"полова", u"столова", u"обнова"};
const Words kSurnameEndings = {u"баев", u"таев", u"қаев", u"наев", u"жанов", u"беков", u"ханов", u"манов", u"дінов",
    u"динов", u"алиев", u"әлиев", u"сайын", u"ович", u"евич", u"овна", u"евна", u"ова", u"ева", u"ованың", u"еваның",
    u"оваға", u"еваға", u"ованы", u"еваны", u"овтың", u"овка", u"овқа", u"овтан", u"овты", u"овпен", u"евтің", u"евке",
    u"евтен", u"евті", u"евпен"};
const Words kPatronymicEndings
    = {u"ұлы", u"ұлының", u"ұлына", u"ұлын", u"ұлымен", u"қызы", u"қызының", u"қызына", u"қызын", u"қызымен"};

bool isIn(QStringView word, const Words &words)
{
    for (const QStringView w : words) {
        if (w == word)
            return true;
    }
    return false;
}

bool endsWithAny(QStringView word, const Words &endings)
{
    for (const QStringView e : endings) {
        if (word.endsWith(e))
            return true;
    }
    return false;
}

bool isNameLikeClass(int casingClass)
{
    return casingClass == 1 || casingClass == 3;
}
} // namespace

Zaze2KzTruecaser::Zaze2KzTruecaser(const Zaze2KzModel &model)
    : m_model(model)
{
}

QString Zaze2KzTruecaser::capitalizeFirst(const QString &word)
{
    // The empty test comes first because first(1) needs at least one character.
    if (word.isEmpty())
        return word;
    const QString first = word.first(1).toUpper();
    if (first == word.first(1))
        return word;
    return first + word.mid(1);
}

bool Zaze2KzTruecaser::isNameContextWord(QStringView word)
{
    return isIn(word, kNameContextWords);
}

bool Zaze2KzTruecaser::looksLikeKazakhSurnameOrPatronymic(QStringView word)
{
    if (isIn(word, kNonSurnameWords))
        return false;
    // The minimum of seven letters keeps the bare word "ұлы" out, while "ахметұлы" with eight
    // passes. Words in "құлы" or "ғұлы" are not rejected here but go on to the surname endings.
    if (word.size() >= 7 && endsWithAny(word, kPatronymicEndings) && !word.endsWith(u"құлы") && !word.endsWith(u"ғұлы"))
        return true;
    if (word.size() < 5)
        return false;
    return endsWithAny(word, kSurnameEndings) || word.endsWith(u"ов") || word.endsWith(u"ев");
}

// The four spans run in step: chosen, capFirst and capAll are indexed by span number with no
// check, so each needs at least spans.size() elements.
QStringList Zaze2KzTruecaser::applyTruecasing(std::span<const WordSpanInfo> spans,
    std::span<const WordCandidate> chosen, std::span<const float> capFirst, std::span<const float> capAll) const
{
    const size_t n = spans.size();
    QStringList out;
    out.reserve(qsizetype(n));
    std::vector<bool> wasCapitalised(n, false);
    for (size_t i = 0; i < n; ++i) {
        const WordSpanInfo &s = spans[i];
        const WordCandidate &c = chosen[i];
        const QString &t = c.text;
        const WordCandidate *prev = i > 0 ? &chosen[i - 1] : nullptr;
        const WordCandidate *next = i + 1 < n ? &chosen[i + 1] : nullptr;
        const QString prevText = prev ? prev->text : QString();
        const QString nextText = next ? next->text : QString();
        const auto capitalise = [&] {
            wasCapitalised[i] = true;
            return capitalizeFirst(t);
        };
        // The last rule of the list: evidence for a capital, else lowercase away from a sentence start.
        const auto byEvidence = [&] {
            // A sentence start gets its capital whatever the signal; elsewhere capFirst must
            // exceed 1.55. kNotComputed (-5) lies below this and the other thresholds, so an
            // unevaluated word gains no capital from its signals.
            if (!s.isSentenceStart && (c.lowercaseForm || capFirst[i] <= 1.55f))
                return t;
            return capitalise();
        };
        // The order is part of the rules: moving a test changes which one wins for words that meet
        // several.
        const auto decide = [&]() -> QString {
            if (s.followsHyphen && prev && prev->casingClass == 2)
                return t; // a case ending hyphenated to an abbreviation
            // A three-letter word with capAll at 2.0 goes into capitals even if its class is 0; at
            // six letters only class 2 does that.
            if (c.casingClass == 2 || (t.size() >= 2 && t.size() <= 5 && capAll[i] > 1.8f && !c.lowercaseForm)) {
                wasCapitalised[i] = true;
                return t.toUpper();
            }
            if (c.lowercaseForm && !s.isSentenceStart)
                return t;
            if (c.casingClass == 1 || looksLikeKazakhSurnameOrPatronymic(t))
                return capitalise();
            // Gives "Ұлы жүз", "Орта жүз" and "Кіші жүз"; without "жүз" after them these are
            // ordinary adjectives.
            if (next && nextText.startsWith(u"жүз") && (t == u"ұлы" || t == u"орта" || t == u"кіші"))
                return capitalise();
            if (c.casingClass != 3)
                return byEvidence();

            // Only the following word is looked at, as in a name followed by "ақын" or by a
            // surname.
            const bool nameContext = next
                && (next->casingClass == 1 || looksLikeKazakhSurnameOrPatronymic(nextText)
                    || isNameContextWord(nextText));
            // Leaves the word a common one, yet still capitalises it at a sentence start.
            const auto keep = [&] { return s.isSentenceStart ? capitalise() : t; };
            if (t == QStringView(kCautionWord) && nextText.startsWith(u"бол"))
                return keep();
            if (s.followsHyphen && prev && !isNameLikeClass(prev->casingClass))
                return keep();
            // These neighbour lists speak against a name, so they are skipped when the next word
            // already speaks for one.
            if (!s.isSentenceStart && !nameContext) {
                if (prev && isIn(prevText, kPersonalPronouns))
                    return keep();
                if (next && isIn(nextText, kCommonContextWords))
                    return keep();
                if (prev && isIn(prevText, kEyeAndWaterWords) && (!next || !isIn(nextText, kSpeechAndMotionVerbs)))
                    return keep();
            }
            // Pairs are looked up by lexicon index, so a reading with index -1 on either side
            // cannot match.
            if (prev && prev->lexiconId >= 0 && c.lexiconId >= 0
                && Zaze2KzLexicon::hasPair(m_model.capitaliseAfterPairs, prev->lexiconId, c.lexiconId))
                return capitalise();
            if (next && c.lexiconId >= 0 && next->lexiconId >= 0
                && Zaze2KzLexicon::hasPair(m_model.capitaliseBeforePairs, c.lexiconId, next->lexiconId))
                return capitalise();
            if (!nameContext) {
                if (next && isIn(nextText, kSpeechAndMotionVerbs) && !isIn(prevText, kPersonalPronouns))
                    return capitalise();
                // The second half of a hyphenated name follows its first half, so a weak signal
                // cannot split their casing.
                const bool continuesName
                    = s.followsHyphen && prev && wasCapitalised[i - 1] && isNameLikeClass(prev->casingClass);
                // Class 3 needs less evidence than class 0: at 1.0 in mid-sentence it falls
                // through to a capital, while 0.6 goes to byEvidence, fails 1.55 too and stays
                // lowercase.
                if (!continuesName && capFirst[i] <= 0.75f)
                    return byEvidence();
            }
            return capitalise();
        };
        out.append(decide());
    }
    return out;
}
