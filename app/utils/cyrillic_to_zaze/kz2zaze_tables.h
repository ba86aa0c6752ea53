#pragma once

#include <QChar>
#include <array>
#include <string>
#include <vector>

// The character tables of the Cyrillic-to-Zaze converter, built once per process on first use and read-only
// afterwards, so any thread may read them without locking.
class Kz2ZazeTables {
public:
    static constexpr int kSize = 1280; // the tables cover U+0000 to U+04FF

    enum Flag : quint8 {
        Cyrillic = 0x01,
        Uppercase = 0x02,
        SoftVowel = 0x04, // ә ө ү і
        StrongSoftVowel = 0x08, // ә ө ү
        SoftnessMark = 0x10, // г е к э ц ч щ
        HardConsonant = 0x20, // қ ғ
        LatinLetter = 0x40,
        KazakhSpecific = 0x80, // ә ғ қ ң ө ұ ү һ і
    };

    using WordList = std::vector<std::u16string>;

    static const Kz2ZazeTables &instance();

    // True in the Cyrillic block, U+0400 to U+04FF.
    static constexpr bool isCyrillic(char16_t c) { return c >= 0x400 && c <= 0x4FF; }

    // The first code unit of the character's lowercase form.
    char16_t lower(char16_t c) const
    {
        return c < kSize ? m_lower[c] : static_cast<char16_t>(QChar::toLower(char32_t(c)));
    }
    quint8 flags(char16_t c) const { return c < kSize ? m_flags[c] : 0; }
    // The letter table's entry for a lowercase letter or a punctuation mark, 0 when it has none.
    char16_t zaze(char16_t c) const { return c < kSize ? m_zaze[c] : 0; }

    // Loanword prefixes and time units whose first letter is c, longest first (empty outside U+0400 to U+04FF).
    const WordList &loanwordPrefixes(char16_t c) const { return slot(m_loanwordPrefixes, c); }
    const WordList &timeUnits(char16_t c) const { return slot(m_timeUnits, c); }

    const char16_t *lowerTable() const { return m_lower.data(); }

private:
    Kz2ZazeTables();
    static void index(std::array<WordList, 256> &byFirst, std::initializer_list<const char16_t *> words);
    const WordList &slot(const std::array<WordList, 256> &byFirst, char16_t c) const
    {
        return c >= 0x400 && c < 0x500 ? byFirst[c - 0x400] : m_noWords;
    }

    std::array<char16_t, kSize> m_lower {};
    std::array<quint8, kSize> m_flags {};
    std::array<char16_t, kSize> m_zaze {};
    std::array<WordList, 256> m_loanwordPrefixes;
    std::array<WordList, 256> m_timeUnits;
    WordList m_noWords;
};
