/*
 * Answers the recogniser's questions about UTF-8 text with ICU. Segmentation, case mapping and
 * trimming convert to ICU's UTF-16 string and back, while the class tests read the first code
 * point straight from the UTF-8 bytes. The functions that segment share one break iterator per
 * thread, which still refers to the previous caller's text, so each of them sets its own text
 * before moving it.
 */
#include "host/asr/unicode_text.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace unicodeText {
namespace {
icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString &text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// An empty text gives the negative U_SENTINEL. U8_NEXT also reports a malformed sequence as
// negative, and that becomes U+FFFD so that the property tests see an ordinary code point.
UChar32 firstCodePoint(std::string_view text)
{
    if (text.empty())
        return U_SENTINEL;
    std::int32_t index = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t *>(text.data()), index, static_cast<std::int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : c;
}

// True when reading one code point uses up all the bytes. A precomposed "é" ends at byte 2 of 2,
// while "e" with a combining accent stops at byte 1 of 3.
bool isSingleCodePoint(std::string_view text)
{
    if (text.empty())
        return false;
    std::int32_t index = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t *>(text.data()), index, static_cast<std::int32_t>(text.size()), c);
    return index == static_cast<std::int32_t>(text.size());
}

// Creating a break iterator loads rules; each thread keeps one and only resets its text.
icu::BreakIterator &characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // Throwing here leaves the thread's iterator uninitialised, so the next call on this
        // thread tries to create it again.
        if (U_FAILURE(status) || !made)
            throw std::runtime_error("ICU character break iterator unavailable");
        return made;
    }();
    return *iterator;
}
} // namespace

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    const icu::UnicodeString wide = fromUtf8(text);
    icu::BreakIterator &iterator = characterIterator();
    // The iterator reads wide in place, so wide must stay alive and unchanged until the loop is
    // done.
    iterator.setText(wide);
    std::int32_t start = iterator.first();
    // Boundaries are UTF-16 offsets. For "e", a combining accent and "x" they are 0, 2 and 3,
    // which gives two characters.
    for (std::int32_t end = iterator.next(); end != icu::BreakIterator::DONE; start = end, end = iterator.next())
        out.push_back(toUtf8(icu::UnicodeString(wide, start, end - start)));
    return out;
}

std::size_t characterCount(std::string_view text)
{
    if (text.empty())
        return 0;
    const icu::UnicodeString wide = fromUtf8(text);
    icu::BreakIterator &iterator = characterIterator();
    iterator.setText(wide);
    std::size_t count = 0;
    iterator.first();
    while (iterator.next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::string lower(std::string_view text)
{
    icu::UnicodeString wide = fromUtf8(text);
    return toUtf8(wide.toLower(icu::Locale::getRoot()));
}

std::string upper(std::string_view text)
{
    // Full mappings can lengthen the text: "ß" becomes "SS".
    icu::UnicodeString wide = fromUtf8(text);
    return toUtf8(wide.toUpper(icu::Locale::getRoot()));
}

std::string capitalise(std::string_view text)
{
    if (text.empty())
        return {};
    const icu::UnicodeString wide = fromUtf8(text);
    icu::BreakIterator &iterator = characterIterator();
    iterator.setText(wide);
    iterator.first();
    const std::int32_t end = iterator.next();
    // The head is a separate copy, so its mapping may change length without moving the offset at
    // which the rest begins: "ßa" gives "SSa".
    icu::UnicodeString head(wide, 0, end);
    head.toUpper(icu::Locale::getRoot());
    return toUtf8(head) + toUtf8(icu::UnicodeString(wide, end));
}

bool isLetter(std::string_view character)
{
    return !character.empty() && u_hasBinaryProperty(firstCodePoint(character), UCHAR_ALPHABETIC);
}

// Any numeric type counts, so "½" is a number as well as "5".
bool isNumber(std::string_view character)
{
    return !character.empty() && u_getIntPropertyValue(firstCodePoint(character), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterOrNumber(std::string_view character)
{
    return isLetter(character) || isNumber(character);
}

bool isWhitespace(std::string_view character)
{
    return !character.empty() && u_hasBinaryProperty(firstCodePoint(character), UCHAR_WHITE_SPACE);
}

bool isUpperCase(std::string_view character)
{
    if (character.empty())
        return false;
    const bool single = isSingleCodePoint(character);
    if (single && u_hasBinaryProperty(firstCodePoint(character), UCHAR_UPPERCASE))
        return true;
    // A character that upper-casing changes is not upper case. One that stays the same still has
    // to prove it has case: "5" equals both of its mappings and is not cased, so it fails, while
    // "E" with a combining accent passes because lower-casing changes it.
    if (upper(character) != character)
        return false;
    return (single && u_hasBinaryProperty(firstCodePoint(character), UCHAR_CASED)) || lower(character) != character;
}

std::string trimmed(std::string_view text)
{
    // White_Space covers the space separators, tab and the line and paragraph breaks.
    const icu::UnicodeString wide = fromUtf8(text);
    std::int32_t start = 0;
    std::int32_t end = wide.length();
    while (start < end && u_hasBinaryProperty(wide.char32At(start), UCHAR_WHITE_SPACE))
        start = wide.moveIndex32(start, 1);
    // The code point before end is tested, and moveIndex32 steps over a surrogate pair as a whole.
    // Text of white space alone has already brought start up to end, so the result is empty.
    while (end > start) {
        const std::int32_t previous = wide.moveIndex32(end, -1);
        if (!u_hasBinaryProperty(wide.char32At(previous), UCHAR_WHITE_SPACE))
            break;
        end = previous;
    }
    return toUtf8(icu::UnicodeString(wide, start, end - start));
}

std::vector<std::string> splitAtWhitespace(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (std::string &character : characters(text)) {
        // Leading and repeated white space finds word empty and adds nothing. A CR LF pair arrives
        // as one character and is classed by its CR.
        if (isWhitespace(character)) {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is built in it.
            word.clear();
        } else {
            word += character;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}
} // namespace unicodeText
