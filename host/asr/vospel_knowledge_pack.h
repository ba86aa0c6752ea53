#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The recogniser's last stage: turns a window's fused words into readable Kazakh with the model's own word lists
// (proper nouns, acronyms, compounds, homonyms, run-together words) and fixed rules for sentence starts, inflected
// acronyms and surnames. Immutable after construction, so polish may run on any thread.
class VospelKnowledgePack {
public:
    struct Homonym {
        std::string proper;
        std::unordered_set<std::string> left; // lower case
        std::unordered_set<std::string> right; // lower case
    };
    struct SplitWord {
        std::string leading;
        std::string core; // from the first to the last letter or number
        std::string trailing;
    };

    // Decodes "knowledge_pack.json": malformed JSON, a missing key or a wrong type fails with the JSON library's
    // exception.
    explicit VospelKnowledgePack(std::span<const std::uint8_t> bytes);

    std::string polish(const std::string &text, const std::vector<std::string> &hotwords) const;

    static SplitWord splitPunct(const std::string &word);
    // The acronym with a hyphenated case ending ("АБВ-ның") for a lower-case inflected word, if its stem is one.
    std::optional<std::string> resolveAcronymWithCase(const std::string &lowerWord) const;
    static bool isKazakhSurname(const std::string &lowerWord);

    static const std::unordered_set<std::string> &nonSentenceStartEnclitics();
    static const std::unordered_set<std::string> &validOneCharWords();
    static const std::unordered_set<std::string> &nonSurnameStops();
    static const std::vector<std::string> &acronymCaseSuffixes();
    static const std::vector<std::string> &surnameSuffixes();

private:
    std::string rewriteFixedPhrase(const std::string &text) const;
    std::vector<std::string> splitTypos(const std::vector<std::string> &words) const;
    std::vector<std::string> mergeCompounds(const std::vector<std::string> &words) const;
    std::vector<std::string> restoreCasing(
        const std::vector<std::string> &words, const std::unordered_map<std::string, std::string> &hotwords) const;

    std::unordered_map<std::string, std::string> m_properNouns;
    std::unordered_map<std::string, std::string> m_acronyms;
    std::unordered_map<std::string, std::string> m_hyphenatedPairs;
    std::unordered_map<std::string, Homonym> m_homonyms;
    std::unordered_map<std::string, std::vector<std::string>> m_alwaysSplitTypos;
};
