#pragma once

#include <string>
#include <string_view>
#include <vector>

// Unicode rules of the recogniser's text stages over UTF-8 strings (ICU): user-perceived characters (extended
// grapheme clusters), locale-independent full case mappings and the character classes the polishing tests.
// Invalid UTF-8 reads as U+FFFD. Safe on any thread.
namespace unicodeText {
std::vector<std::string> characters(std::string_view text);
std::size_t characterCount(std::string_view text);

std::string lower(std::string_view text);
std::string upper(std::string_view text);
// The first character replaced by its full upper-case mapping; the rest unchanged.
std::string capitalise(std::string_view text);

// Classes of one character, decided by its first code point (isUpperCase looks at the whole character).
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isLetterOrNumber(std::string_view character);
bool isWhitespace(std::string_view character);
bool isUpperCase(std::string_view character);

// Without white space and line breaks at either end.
std::string trimmed(std::string_view text);
// The words between runs of white space.
std::vector<std::string> splitAtWhitespace(std::string_view text);
} // namespace unicodeText
