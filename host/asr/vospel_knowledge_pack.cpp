/*
 * Loads word lists from JSON into lookup tables and uses them to polish recognised text. polish
 * passes the text through a chain: one phrase rewrite, splitting of run-together words, joining of
 * hyphenated compounds, and last a casing pass that also repairs sentence breaks. Each word step
 * takes a word apart with splitPunct, looks up its lower-case core and puts the punctuation back
 * around the result. The tables are filled in the constructor and only read afterwards.
 */
#include "host/asr/vospel_knowledge_pack.h"

#include "host/archive/strict_json.h"
#include "host/asr/unicode_text.h"

#include <algorithm>
#include <memory>
#include <unicode/regex.h>

namespace {
using Json = nlohmann::ordered_json;

// The check is needed because items() would also walk an array, handing out indexes as keys.
const Json &objectField(const Json &root, const char *key)
{
    const Json &value = root.at(key);
    if (!value.is_object())
        throw Json::type_error::create(302, std::string("type must be object, but is ") + value.type_name(), &value);
    return value;
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    // Lengths are in bytes; the size test comes first so that the subtraction cannot wrap.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool endsSentence(const std::string &trailing)
{
    // A mark anywhere in the trailing part counts, so a period followed by a closing quote still
    // ends the sentence.
    for (const char *mark : {".", "?", "!", "…"}) {
        if (trailing.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

bool startsUpperCase(const std::string &text)
{
    const std::vector<std::string> characters = unicodeText::characters(text);
    return !characters.empty() && unicodeText::isUpperCase(characters.front());
}

// Compiled once; a pattern is shared by threads, each match gets its own matcher.
const icu::RegexPattern *fixedPhrasePattern()
{
    // Initialisation of a local static runs once even when threads race for it. A pattern that
    // fails to compile leaves null, and rewriteFixedPhrase then returns its text unchanged.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UParseError parseError;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8("([а-яёәіңғүұқөһ]*)тағы\\s+басқа([а-яёәіңғүұқөһ]+)"), UREGEX_CASE_INSENSITIVE,
            parseError, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    return pattern.get();
}
} // namespace

VospelKnowledgePack::VospelKnowledgePack(std::span<const std::uint8_t> bytes)
{
    const Json root = Json::parse(bytes.begin(), bytes.end());
    // The key is lower case and the value keeps the pack's spelling; of two entries that differ
    // only in case, the later one wins.
    for (const std::string &word : strictJson::stringList(root, "properNouns"))
        m_properNouns[unicodeText::lower(word)] = word;
    for (const std::string &word : strictJson::stringList(root, "acronyms"))
        m_acronyms[unicodeText::lower(word)] = word;
    for (const std::string &compound : strictJson::stringList(root, "hyphenatedCompounds")) {
        // "ата-ана" is stored under "ата ана", the form in which mergeCompounds looks up two
        // neighbouring words.
        std::string key = compound;
        std::replace(key.begin(), key.end(), '-', ' ');
        m_hyphenatedPairs[unicodeText::lower(key)] = compound;
    }
    for (const auto &[key, entry] : objectField(root, "homonyms").items()) {
        Homonym homonym {strictJson::string(entry, "proper"), {}, {}};
        // Neighbours are stored in lower case because restoreCasing compares them with lower-case
        // cores.
        for (const std::string &word : strictJson::stringList(entry, "left"))
            homonym.left.insert(unicodeText::lower(word));
        for (const std::string &word : strictJson::stringList(entry, "right"))
            homonym.right.insert(unicodeText::lower(word));
        m_homonyms[unicodeText::lower(key)] = std::move(homonym);
    }
    // These keys are stored as they stand, while splitTypos searches with a lower-case core, so
    // the pack has to spell them in lower case.
    for (const auto &[key, parts] : objectField(root, "alwaysSplitTypos").items())
        m_alwaysSplitTypos[key] = parts.get<std::vector<std::string>>();
}

std::string VospelKnowledgePack::polish(const std::string &text, const std::vector<std::string> &hotwords) const
{
    const std::string trimmedText = unicodeText::trimmed(text);
    if (trimmedText.empty())
        return {};
    // Runs from the inside out: the phrase pattern spans whitespace and so needs the unsplit text,
    // and splitting comes before merging so that a piece split off can still become half of a
    // compound.
    const std::vector<std::string> words
        = mergeCompounds(splitTypos(unicodeText::splitAtWhitespace(rewriteFixedPhrase(trimmedText))));

    std::unordered_map<std::string, std::string> hotwordMap;
    for (const std::string &hotword : hotwords) {
        // A hot phrase is entered word by word, each without its outer punctuation. Single
        // characters are left out, since they would impose their case on each matching lone letter
        // in the text.
        for (const std::string &piece : unicodeText::splitAtWhitespace(hotword)) {
            const std::string core = splitPunct(piece).core;
            if (unicodeText::characterCount(core) >= 2)
                hotwordMap[unicodeText::lower(core)] = core;
        }
    }

    std::string out;
    for (const std::string &word : restoreCasing(words, hotwordMap)) {
        if (!out.empty())
            out += ' ';
        out += word;
    }
    return out;
}

std::string VospelKnowledgePack::rewriteFixedPhrase(const std::string &text) const
{
    // Turns "тағы басқалар" into "таблар": the first group is empty and the second holds "лар". At
    // least one letter must follow "басқа", so a bare "тағы басқа" stays as it is.
    const icu::RegexPattern *pattern = fixedPhrasePattern();
    if (!pattern)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    // A named variable, because the matcher refers to this string rather than copying it, and it
    // must live until replaceAll is done.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8("$1таб$2"), status);
    if (U_FAILURE(status))
        return text;
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

std::vector<std::string> VospelKnowledgePack::splitTypos(const std::vector<std::string> &words) const
{
    std::vector<std::string> out;
    for (const std::string &word : words) {
        const SplitWord split = splitPunct(word);
        const auto found = m_alwaysSplitTypos.find(unicodeText::lower(split.core));
        // An entry that does not have exactly two parts is ignored and the word passes through
        // untouched.
        if (found == m_alwaysSplitTypos.end() || found->second.size() != 2) {
            out.push_back(word);
            continue;
        }
        const std::string &first = found->second[0];
        // Opening punctuation and the capital go to the first part, closing punctuation to the
        // second. If "аб" maps to "а" and "б", then "«Аб," becomes "«А" and "б,".
        out.push_back(split.leading + (startsUpperCase(split.core) ? unicodeText::capitalise(first) : first));
        out.push_back(found->second[1] + split.trailing);
    }
    return out;
}

std::vector<std::string> VospelKnowledgePack::mergeCompounds(const std::vector<std::string> &words) const
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < words.size()) {
        if (i + 1 < words.size()) {
            const SplitWord first = splitPunct(words[i]);
            const SplitWord second = splitPunct(words[i + 1]);
            // Punctuation between the two words keeps them apart; punctuation outside the pair is
            // kept, so "ата ана," can become "ата-ана,".
            if (first.trailing.empty() && second.leading.empty()) {
                const auto found
                    = m_hyphenatedPairs.find(unicodeText::lower(first.core) + " " + unicodeText::lower(second.core));
                if (found != m_hyphenatedPairs.end()) {
                    const std::string &compound = found->second;
                    out.push_back(first.leading
                        + (startsUpperCase(first.core) ? unicodeText::capitalise(compound) : compound)
                        + second.trailing);
                    // Both words are used up. Without a match only one is, so the second word may
                    // still open the next pair.
                    i += 2;
                    continue;
                }
            }
        }
        out.push_back(words[i]);
        ++i;
    }
    return out;
}

std::vector<std::string> VospelKnowledgePack::restoreCasing(
    const std::vector<std::string> &words, const std::unordered_map<std::string, std::string> &hotwords) const
{
    std::vector<std::string> out;
    // The first word of the text is treated like one after a full stop.
    bool sentenceStart = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const SplitWord split = splitPunct(words[i]);
        const std::string lowerCore = unicodeText::lower(split.core);

        bool cap = sentenceStart;
        // "Келді. деп" becomes "Келді деп". An ellipsis written as three periods, a question mark
        // or an exclamation mark is kept, and the particle then gets its capital.
        if (cap && !out.empty() && nonSentenceStartEnclitics().contains(lowerCore) && endsWith(out.back(), ".")
            && !endsWith(out.back(), "...")) {
            out.back().pop_back(); // the particle continues the sentence the period closed
            cap = false;
        }

        std::string core;
        // The first match in this chain decides. Hot words come first so that the request's
        // spelling beats the pack's, and homonyms come before proper nouns so that an ambiguous
        // word needs a fitting neighbour to get its proper form.
        if (const auto hot = hotwords.find(lowerCore); hot != hotwords.end()) {
            core = hot->second;
        } else if (const auto acronym = m_acronyms.find(lowerCore); acronym != m_acronyms.end()) {
            core = acronym->second;
        } else if (std::optional<std::string> inflected = resolveAcronymWithCase(lowerCore)) {
            core = std::move(*inflected);
        } else if (const auto homonym = m_homonyms.find(lowerCore); homonym != m_homonyms.end()) {
            // Neighbours come from the input words, not from the output already cased. At either
            // end of the text the neighbour is an empty string.
            const std::string previous = i > 0 ? unicodeText::lower(splitPunct(words[i - 1]).core) : std::string();
            const std::string next
                = i + 1 < words.size() ? unicodeText::lower(splitPunct(words[i + 1]).core) : std::string();
            // One fitting neighbour on either side is enough. Otherwise the word is treated as an
            // ordinary one, and a capital it arrived with survives only at a sentence start.
            if (homonym->second.left.contains(previous) || homonym->second.right.contains(next))
                core = homonym->second.proper;
            else
                core = cap ? unicodeText::capitalise(lowerCore) : lowerCore;
        } else if (const auto proper = m_properNouns.find(lowerCore); proper != m_properNouns.end()) {
            core = proper->second;
        } else if (isKazakhSurname(lowerCore)) {
            core = unicodeText::capitalise(lowerCore);
        } else if (cap) {
            // Capitalises the core as it came, so capitals further inside are not lowered first,
            // unlike in the surname case above.
            core = unicodeText::capitalise(split.core);
        } else {
            core = split.core;
        }
        out.push_back(split.leading + core + split.trailing);
        sentenceStart = endsSentence(split.trailing);
    }
    return out;
}

VospelKnowledgePack::SplitWord VospelKnowledgePack::splitPunct(const std::string &word)
{
    const std::vector<std::string> characters = unicodeText::characters(word);
    std::size_t start = 0;
    // A word without letters or numbers runs this loop to its end, so it goes entirely into
    // leading, and core and trailing stay empty. Punctuation inside a word, as in "ата-ана",
    // belongs to the core.
    while (start < characters.size() && !unicodeText::isLetterOrNumber(characters[start]))
        ++start;
    std::size_t end = characters.size();
    while (end > start && !unicodeText::isLetterOrNumber(characters[end - 1]))
        --end;
    SplitWord split;
    for (std::size_t i = 0; i < characters.size(); ++i)
        (i < start ? split.leading : i < end ? split.core : split.trailing) += characters[i];
    return split;
}

std::optional<std::string> VospelKnowledgePack::resolveAcronymWithCase(const std::string &lowerWord) const
{
    const std::size_t length = unicodeText::characterCount(lowerWord);
    for (const std::string &suffix : acronymCaseSuffixes()) {
        // Counted in characters, as Cyrillic letters take two bytes each in UTF-8. The stem must
        // have at least two: with "АБВ" listed, "абвда" has 5 characters against 2 + 1, and gives
        // "АБВ-да".
        if (length <= unicodeText::characterCount(suffix) + 1 || !endsWith(lowerWord, suffix))
            continue;
        const auto found = m_acronyms.find(lowerWord.substr(0, lowerWord.size() - suffix.size()));
        if (found != m_acronyms.end())
            return found->second + "-" + suffix;
    }
    return std::nullopt;
}

bool VospelKnowledgePack::isKazakhSurname(const std::string &lowerWord)
{
    const std::size_t length = unicodeText::characterCount(lowerWord);
    // The stop list is checked first, because a word such as "готов" would pass both the length
    // and the suffix test.
    if (length < 5 || nonSurnameStops().contains(lowerWord))
        return false;
    for (const std::string &suffix : surnameSuffixes()) {
        // At least three characters must precede the suffix: "асанов" has 6 against the 5 that
        // "ов" requires.
        if (endsWith(lowerWord, suffix) && length >= unicodeText::characterCount(suffix) + 3)
            return true;
    }
    return false;
}

const std::unordered_set<std::string> &VospelKnowledgePack::nonSentenceStartEnclitics()
{
    static const std::unordered_set<std::string> words {"де", "да", "те", "та", "деп", "ғой", "қой", "екен", "шығар",
        "сияқты", "секілді", "керек", "дейді", "деген", "ба", "бе", "ма", "ме", "па", "пе"};
    return words;
}

const std::unordered_set<std::string> &VospelKnowledgePack::validOneCharWords()
{
    // Consulted by the fusion: a one-letter bridge word outside this set may not replace a
    // transducer word.
    static const std::unordered_set<std::string> words {"а", "ә", "е", "о", "и", "у", "я"};
    return words;
}

const std::unordered_set<std::string> &VospelKnowledgePack::nonSurnameStops()
{
    static const std::unordered_set<std::string> words {"готов", "здоров", "суров", "основ", "голов", "слов", "улов",
        "вызов", "отзыв", "остров", "коров", "дров", "кров", "снова", "основа", "корова", "голова", "слова"};
    return words;
}

const std::vector<std::string> &VospelKnowledgePack::acronymCaseSuffixes()
{
    // Scanned in this order by resolveAcronymWithCase, which returns at the first suffix whose
    // stem is a known acronym.
    static const std::vector<std::string> suffixes {"дағы", "дегі", "тағы", "тегі", "тың", "тің", "дың", "дің", "ның",
        "нің", "тан", "тен", "дан", "ден", "нан", "нен", "пен", "бен", "мен", "қа", "ке", "ға", "ге", "на", "не", "ты",
        "ті", "ды", "ді", "ны", "ні", "та", "те", "да", "де"};
    return suffixes;
}

const std::vector<std::string> &VospelKnowledgePack::surnameSuffixes()
{
    static const std::vector<std::string> suffixes {
        "ович", "евич", "овна", "евна", "ова", "ева", "ов", "ев", "ұлы", "қызы"};
    return suffixes;
}
