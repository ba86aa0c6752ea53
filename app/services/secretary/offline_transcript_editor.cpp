/*
 * Turns a raw Kazakh transcript into capitalised, punctuated lines with fixed word lists and the
 * count tables that fromJson reads from a JSON document. Each line is cut into
 * whitespace-separated tokens, and every token has a core, its lower-case text without outer
 * punctuation. Rules compare cores, while the output is built from the tokens, so quotes and
 * brackets survive. format runs the phrase repairs on a line first and then makes one pass from
 * left to right, in which the mark a token ends up with decides whether the next word opens a
 * sentence. repairSpelling stops after the repairs.
 */
#include "app/services/secretary/offline_transcript_editor.h"

#include "app/utils/json/json.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using WordSet = QSet<QString>;

// Looked up only for the first word of a sentence. A hit makes formatLine close that sentence with
// a question mark where it would otherwise put a full stop.
const WordSet &questionOpeners()
{
    static const WordSet words {u"қандай"_s, u"қашан"_s, u"қайда"_s, u"неге"_s, u"неліктен"_s, u"қалай"_s, u"қайсы"_s,
        u"қайсысы"_s, u"кім"_s, u"кімге"_s, u"кімді"_s};
    return words;
}

// These words turn a question into reported speech. They clear the question state in formatLine,
// and in ruleMark they keep a particle just before them from getting a question mark.
const WordSet &reportingWords()
{
    static const WordSet words {u"деп"_s, u"деген"_s, u"дегенде"_s, u"екенін"_s, u"деді"_s, u"сұрады"_s};
    return words;
}

const WordSet &greetingAddressees()
{
    static const WordSet words {
        u"досым"_s, u"достым"_s, u"достар"_s, u"достарым"_s, u"ағайын"_s, u"құрбым"_s, u"бауырым"_s};
    return words;
}

const WordSet &formalGreetings()
{
    static const WordSet words {u"сәлеметсіз"_s, u"сәлеметсің"_s, u"сәлеметсіздер"_s};
    return words;
}

const WordSet &questionParticles()
{
    static const WordSet words {u"ма"_s, u"ме"_s, u"ба"_s, u"бе"_s, u"па"_s, u"пе"_s};
    return words;
}

// The words that make "қалай" after them a question about someone's well-being.
const WordSet &wellBeingWords()
{
    static const WordSet words {u"қалың"_s, u"қалыңыз"_s, u"қалдарың"_s, u"жағдайың"_s, u"жағдайыңыз"_s};
    return words;
}

const WordSet &introductoryWords()
{
    static const WordSet words {u"мысалы"_s, u"әрине"_s, u"меніңше"_s, u"біріншіден"_s, u"екіншіден"_s, u"үшіншіден"_s};
    return words;
}

const WordSet &contrastConjunctions()
{
    static const WordSet words {u"бірақ"_s, u"алайда"_s, u"өйткені"_s, u"сондықтан"_s, u"дегенмен"_s};
    return words;
}

// Looked up for the following word: ruleMark never puts a full stop in front of one of these,
// because they tie the next words to the ones before.
const WordSet &linkingWords()
{
    static const WordSet words {u"мен"_s, u"бен"_s, u"пен"_s, u"және"_s, u"немесе"_s, u"үшін"_s, u"туралы"_s,
        u"деген"_s, u"деп"_s, u"сияқты"_s};
    return words;
}

const WordSet &sentenceEndVerbs()
{
    static const WordSet words {u"еді"_s, u"екен"_s, u"емес"_s, u"болды"_s, u"болады"_s, u"болар"_s, u"дейді"_s,
        u"деді"_s, u"керек"_s, u"қажет"_s, u"шығар"_s, u"келді"_s, u"кетті"_s, u"қалды"_s, u"бардым"_s, u"келдім"_s,
        u"айттым"_s, u"жатырмын"_s, u"жатырмыз"_s, u"берейін"_s, u"беремін"_s};
    return words;
}

const WordSet &sentenceStarters()
{
    static const WordSet words {
        u"мен"_s, u"біз"_s, u"бізде"_s, u"сен"_s, u"сіз"_s, u"ол"_s, u"олар"_s, u"бүгін"_s, u"ертең"_s, u"енді"_s};
    return words;
}

// Each alternative covers one end, so both ends are stripped only with replaceAll. Hyphens and
// apostrophes inside a word stay.
const EcmaRegex &edgesPattern()
{
    static const EcmaRegex pattern(u"^[^\\p{L}\\p{N}]+|[^\\p{L}\\p{N}]+$", u"u");
    return pattern;
}

// What follows a token's last letter or digit.
const EcmaRegex &trailPattern()
{
    static const EcmaRegex pattern(u"[^\\p{L}\\p{N}]+$", u"u");
    return pattern;
}

const EcmaRegex &letterPattern()
{
    static const EcmaRegex pattern(u"\\p{L}", u"u");
    return pattern;
}

// Closing quotes and brackets can stand after a sentence mark, so tail cuts them off before marked
// and terminal look at the last character.
const EcmaRegex &closersPattern()
{
    static const EcmaRegex pattern(uR"([»”’"')\]}]+$)");
    return pattern;
}

const EcmaRegex &whitespaceRuns()
{
    static const EcmaRegex pattern(u"\\s+");
    return pattern;
}

QStringList splitTokens(const QString &line)
{
    QStringList tokens = whitespaceRuns().split(line);
    // A null QString equals an empty one, so this drops the empty pieces that whitespace at either
    // end of the line leaves behind. Tokens are therefore never empty.
    tokens.removeAll(QString());
    return tokens;
}

OfflineTranscriptEditor::Counts readCounts(const ordered_json &counts, const std::string &key)
{
    OfflineTranscriptEditor::Counts read;
    for (const auto &[form, count] : counts.items()) {
        if (!count.is_number())
            throw OfflineTranscriptEditor::TypeError(
                "text rules: the count \"" + form + "\" of \"" + key + "\" is not a number");
        const double value = count.get<double>();
        read.byForm[QString::fromStdString(form)] += value;
        // The total covers every form, which makes it the denominator for the shares that
        // formatLine and ruleMark compare with their limits.
        read.total += value;
    }
    return read;
}

// The member as an object; none when it is absent or null.
const ordered_json *section(const ordered_json &rules, const char *key)
{
    const auto it = rules.find(key);
    if (it == rules.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        throw OfflineTranscriptEditor::TypeError(std::string("text rules: \"") + key + "\" is not an object");
    // The pointer reaches into the caller's document and is good only as long as that document
    // lives.
    return &*it;
}

// An absent section gives an empty table. Lookups then find nothing, and the rules that rely on
// counts do not fire.
QHash<QString, OfflineTranscriptEditor::Counts> readCountTable(const ordered_json &rules, const char *key)
{
    QHash<QString, OfflineTranscriptEditor::Counts> table;
    if (const ordered_json *entries = section(rules, key)) {
        for (const auto &[entry, counts] : entries->items()) {
            // Only objects are counts; anything else is never read.
            if (counts.is_object())
                table.insert(QString::fromStdString(entry), readCounts(counts, entry));
        }
    }
    return table;
}

// The code point that starts at `at`, as text.
QString codePointAt(const QString &text, qsizetype at)
{
    if (at >= text.size())
        return {};
    // Letters outside the basic plane take two UTF-16 units. Cutting between them would leave half
    // a character, for which a case check means nothing.
    const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    return text.mid(at, pair ? 2 : 1);
}

} // namespace

OfflineTranscriptEditor OfflineTranscriptEditor::fromJson(const ordered_json &rules)
{
    if (!rules.is_object())
        throw TypeError("text rules: not an object");
    OfflineTranscriptEditor editor;
    if (const ordered_json *repairs = section(rules, "repairs")) {
        for (const auto &[phrase, replacement] : repairs->items()) {
            if (!replacement.is_string())
                throw TypeError("text rules: the repair of \"" + phrase + "\" is not a text");
            const QString key = QString::fromStdString(phrase);
            editor.m_repairs.insert(key, QString::fromStdString(replacement.get<std::string>()));
            // The words are compared with cores, so a phrase can match only if it is written in
            // lower case and without outer punctuation.
            const QStringList words = key.split(u' ');
            editor.m_repairIndex[words.first()].append(words);
        }
    }
    for (QList<QStringList> &phrases : editor.m_repairIndex) {
        // repair takes the first phrase that fits, so the longer one must come first. With "a b"
        // and "a b c" in the rules, the text "a b c" has to use the three-word repair.
        std::stable_sort(phrases.begin(), phrases.end(),
            [](const QStringList &a, const QStringList &b) { return a.size() > b.size(); });
    }
    editor.m_bigrams = readCountTable(rules, "bigrams");
    editor.m_casing = readCountTable(rules, "casing");
    return editor;
}

// Splitting and joining at the line break keeps the number of lines, blank ones included. Within a
// line, runs of whitespace shrink to one space.
QString OfflineTranscriptEditor::repairSpelling(const QString &text) const
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = repair(line);
    return lines.join(u'\n');
}

// No state passes from one line to the next: each line starts a new sentence of its own.
QString OfflineTranscriptEditor::format(const QString &text) const
{
    QStringList lines = contentText::trimmed(text).split(u'\n');
    for (QString &line : lines)
        line = formatLine(line);
    return lines.join(u'\n');
}

// Walks the tokens from left to right and replaces the longest phrase that starts at each one. The
// walk goes on behind the replaced words, so a replacement is not itself repaired again.
QString OfflineTranscriptEditor::repair(const QString &line) const
{
    const QStringList tokens = splitTokens(line);
    QStringList cores;
    for (const QString &token : tokens)
        cores << core(token);
    const auto matches = [&](const QStringList &words, qsizetype at) {
        // Must come before the loop, which reads cores up to at + words.size() - 1.
        if (at + words.size() > tokens.size())
            return false;
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (cores[at + k] != words[k])
                return false;
            // A phrase never spans a punctuation mark.
            if (k + 1 < words.size() && marked(tokens[at + k]))
                return false;
        }
        return true;
    };

    QStringList out;
    for (qsizetype i = 0; i < tokens.size();) {
        const QStringList *phrase = nullptr;
        const auto candidates = m_repairIndex.constFind(cores[i]);
        if (candidates != m_repairIndex.cend()) {
            const auto found = std::find_if(
                candidates->begin(), candidates->end(), [&](const QStringList &words) { return matches(words, i); });
            if (found != candidates->end())
                phrase = &*found;
        }
        if (!phrase) {
            out << tokens[i++];
            continue;
        }
        const QString &first = tokens[i];
        const QString &lastToken = tokens[i + phrase->size() - 1];
        const std::optional<EcmaRegex::Match> letter = letterPattern().match(first);
        // What stands before the first letter, such as an opening quote, is carried over to the
        // replacement. The trail does the same for the end: «a b», keeps its « and its », around
        // the new text.
        const QString lead = letter ? first.left(letter->start()) : QString();
        const std::optional<EcmaRegex::Match> trail = trailPattern().match(lastToken);
        // Joining with the same single space that fromJson split at restores the exact key, so the
        // lookup always finds the repair.
        QString replacement = m_repairs.value(phrase->join(u' '));
        const QString opening = codePointAt(first, lead.size());
        // A character without case equals its own lower-case form, so only a real capital at the
        // start of the phrase capitalises the replacement.
        if (opening != opening.toLower())
            replacement = capitalize(replacement);
        out << lead + replacement + (trail ? trail->captured() : QString());
        i += phrase->size();
    }
    return out.join(u' ');
}

// Works through the repaired tokens with three pieces of state: the number of words in the current
// sentence, whether the next word opens one, and whether the sentence began as a question. For
// each word the casing is settled first and the mark after it.
QString OfflineTranscriptEditor::formatLine(const QString &line) const
{
    const QString trimmedLine = contentText::trimmed(line);
    if (trimmedLine.isEmpty())
        return {};
    static const EcmaRegex trailingSeparators(u"[,،;؛:]+$");
    static const EcmaRegex spaceBeforeMark(u"\\s+([,،.;؛:!?؟])");

    // Repairs can change the number of words, so they have to be done before the tokens and cores
    // are laid out side by side.
    QStringList tokens = splitTokens(repair(trimmedLine));
    QStringList cores;
    for (const QString &token : tokens)
        cores << core(token);
    int position = 0; // words already in the current sentence
    bool capitalizeNext = true;
    bool question = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &word = cores[i];
        if (word.isEmpty())
            continue; // a dash or a lone mark belongs to no sentence
        QString token = tokens[i];
        // The neighbours are taken by index, whatever sentence they belong to. One that has no
        // letters or digits gives an empty string, which is in none of the word lists.
        const QString prev = i > 0 ? cores[i - 1] : QString();
        const QString next = i + 1 < tokens.size() ? cores[i + 1] : QString();
        const bool last = i + 1 == tokens.size();
        const int place = position + 1;

        if (capitalizeNext) {
            token = capitalize(token);
            // Before "да" such a word is indefinite, as in "қашан да" (always), and asks nothing.
            question = questionOpeners().contains(word) && next != u"да";
        } else if (token == token.toLower()) {
            const auto counts = m_casing.constFind(word);
            if (counts != m_casing.cend()) {
                const QString capitalized = capitalize(token);
                // Needs at least five sightings and nine in ten of them capitalised: 9 of 10
                // passes, 8 of 10 and 4 of 4 do not. A form that was never counted gives 0.
                if (counts->total >= 5 && counts->byForm.value(capitalized) / counts->total >= 0.9)
                    token = capitalized;
            }
        }
        if (reportingWords().contains(word))
            question = false;

        QString mark;
        if (marked(token)) {
            // A mark that is already there is kept, except that a line should not end in a
            // separator: "сөз," at the end becomes "сөз.".
            if (last && !terminal(token)) {
                token = trailingSeparators.replace(token, u"");
                mark = u"."_s;
            }
        } else {
            mark = ruleMark(word, prev, next, place, last);
            if (mark.isEmpty() && last)
                mark = u"."_s;
            // Only a full stop turns into a question mark, whether it came from the rules or from
            // the end of the line. A comma inside a question stays a comma.
            if (mark == u"." && question)
                mark = u"?"_s;
        }
        // Question and exclamation marks go inside closing quotes, other marks after them: сөз»
        // becomes сөз?» but сөз».
        if (mark == u"?" || mark == u"!") {
            const QString inner = tail(token);
            token = inner + mark + token.mid(inner.size());
        } else {
            token += mark;
        }
        tokens[i] = token;

        // Tests the token with its new mark, so a mark from the speaker's text and one added here
        // both end the sentence. After a comma the word count runs on.
        if (terminal(token)) {
            position = 0;
            capitalizeNext = true;
        } else {
            position = place;
            capitalizeNext = false;
        }
    }
    // A mark standing alone was skipped by the loop. Here it is pulled up to the word before it.
    return spaceBeforeMark.replaceAll(tokens.join(u' '), u"$1");
}

// The first rule that fits wins, so their order matters. The greeting rules come before the
// particle rule because "бе" is in both: "сәлеметсіз бе" gets an exclamation mark, not a question
// mark. With "сәлем достым" the first two rules together give "сәлем, достым!".
QString OfflineTranscriptEditor::ruleMark(
    const QString &word, const QString &prev, const QString &next, int place, bool last) const
{
    if (word == u"сәлем" && greetingAddressees().contains(next))
        return u","_s;
    if (greetingAddressees().contains(word) && prev == u"сәлем")
        return u"!"_s;
    if (word == u"бе" && formalGreetings().contains(prev))
        return u"!"_s;
    // A particle asks something only about a word before it, hence at least the second place in
    // the sentence.
    if (questionParticles().contains(word) && place >= 2 && !reportingWords().contains(next))
        return u"?"_s;
    if (word == u"қалай" && wellBeingWords().contains(prev))
        return u"?"_s;
    if (!last && place == 1 && introductoryWords().contains(word))
        return u","_s;
    // The comma belongs in front of the conjunction, so it is the word before it that receives it,
    // and only from the third word of the sentence on.
    if (!last && contrastConjunctions().contains(next) && place >= 3)
        return u","_s;
    // From here on only a full stop inside the line is possible. It takes a sentence of at least
    // five words, a closing verb and a next word that does not link back. The last word is left to
    // formatLine, which adds the final stop itself.
    if (last || place < 5 || linkingWords().contains(next) || !sentenceEndVerbs().contains(word))
        return {};
    const auto counts = m_bigrams.constFind(word + u' ' + next);
    // Of 8 sightings of the word pair, 6 followed by a full stop are just enough (0.75). The check
    // of the total comes first and also rules out a division by zero. A pair that falls short can
    // still be split by the starter list below.
    if (counts != m_bigrams.cend() && counts->total >= 5 && counts->byForm.value(u"."_s) / counts->total >= 0.75)
        return u"."_s;
    return sentenceStarters().contains(next) ? u"."_s : QString();
}

// «Сәлем,» gives "сәлем". A token without letters or digits gives an empty string, which
// formatLine takes as the sign to skip it.
QString OfflineTranscriptEditor::core(const QString &token)
{
    return edgesPattern().replaceAll(token, u"").toLower();
}

QString OfflineTranscriptEditor::tail(const QString &token)
{
    return closersPattern().replace(token, u"");
}

bool OfflineTranscriptEditor::marked(const QString &token)
{
    static const EcmaRegex pattern(u"[,،.;؛:!?؟…]$");
    return pattern.test(tail(token));
}

// Accepts fewer marks than marked does: commas, semicolons and colons mark a token but leave its
// sentence open.
bool OfflineTranscriptEditor::terminal(const QString &token)
{
    static const EcmaRegex pattern(u"[.!?؟…]$");
    return pattern.test(tail(token));
}

QString OfflineTranscriptEditor::capitalize(const QString &text)
{
    static const EcmaRegex innerCapital(u"[A-ZА-ЯӘІҢҒҮҰҚӨҺЁ]");
    const std::optional<EcmaRegex::Match> letter = letterPattern().match(text);
    if (!letter)
        return text;
    // A word with a capital inside (an acronym, a brand) keeps its own spelling.
    const QString word = edgesPattern().replaceAll(text.mid(letter->start()), u"");
    // The first letter is left out of the test, otherwise every word already capitalised would
    // count as an acronym. "eSIM" has capitals further in and stays as it is.
    if (innerCapital.test(word.mid(1)))
        return text;
    return text.left(letter->start()) + letter->captured().toUpper() + text.mid(letter->end());
}
