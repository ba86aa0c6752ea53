/*
 * Pins down how typed phone numbers are brought to one international form and how that form is
 * shown. Kazakh numbers are accepted with many prefixes and separators, while foreign ones need
 * their plus sign. Display takes the normalized form and adds spaces only to complete Kazakh
 * numbers.
 */
#include "app/utils/account/whatsapp_phone.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WhatsAppPhone, ReadsTheWaysPeopleTypeANumber)
{
    const struct {
        const char *name;
        QString typed;
        // Empty means the input is refused. Ten digits get the country code when they begin with
        // 7, so 7071234567 becomes +77071234567, but 6071234567 is refused.
        std::optional<QString> phone;
    } rows[] = {
        {"localGroups", u"707 123 45 67"_s, u"+77071234567"_s},
        {"trunkEight", u"8 707 123 45 67"_s, u"+77071234567"_s},
        {"bracketsAndHyphens", u"+7 (707) 123-45-67"_s, u"+77071234567"_s},
        {"doubleZero", u"0077071234567"_s, u"+77071234567"_s},
        {"trunkEightAfterPlus", u"+87071234567"_s, u"+77071234567"_s},
        {"trunkEightAfterCountry", u"+787071234567"_s, u"+77071234567"_s},
        {"doubledCountry", u"+777071234567"_s, u"+77071234567"_s},
        {"countryWithoutPlus", u"77071234567"_s, u"+77071234567"_s},
        {"tenDigitsFromSeven", u"7071234567"_s, u"+77071234567"_s},
        {"trunkEightAfterCountryWithoutPlus", u"787071234567"_s, u"+77071234567"_s},
        {"dashesDotsAndNoBreakSpaces", u"\u00A08\u2012707.123\u201345\u00A067 "_s, u"+77071234567"_s},
        {"tenDigitsFromSix", u"6071234567"_s, std::nullopt},
        {"foreignWithPlus", u"+442079460000"_s, u"+442079460000"_s},
        {"foreignWithoutPlus", u"442079460000"_s, std::nullopt},
        {"leadingZeroAfterPlus", u"+0123456789"_s, std::nullopt},
        {"sixteenDigits", u"+1234567890123456"_s, std::nullopt},
        {"tooShort", u"+1234567"_s, std::nullopt},
        {"letters", u"+7707abc4567"_s, std::nullopt},
        {"blank", u"   "_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Optionals are compared, so a refused input differs from an empty string.
        EXPECT_EQ(normalizeWhatsAppPhone(row.typed), row.phone);
    }
}

TEST(WhatsAppPhone, GroupsOnlyKazakhNumbersForDisplay)
{
    EXPECT_EQ(formatWhatsAppPhoneDisplay(u"+77071234567"_s), u"+7 707 123 45 67"_s);
    EXPECT_EQ(formatWhatsAppPhoneDisplay(u"+442079460000"_s), u"+442079460000"_s);
    // One digit short of a Kazakh number: it comes back unchanged, not partly grouped.
    EXPECT_EQ(formatWhatsAppPhoneDisplay(u"+7707123456"_s), u"+7707123456"_s);
    EXPECT_EQ(formatWhatsAppPhoneDisplay({}), QString());
}

} // namespace
