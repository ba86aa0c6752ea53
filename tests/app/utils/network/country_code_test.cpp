/*
 * Checks that a country reaches the caller as a two-letter upper-case code or as nothing, whether
 * it comes from a plain text, a JSON answer or response headers. The rows mark "nothing" with a
 * null pointer, which code() turns into an empty optional.
 */
#include "app/utils/network/country_code.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// The null check matters: fromUtf8 would turn a null pointer into a null string, which is still a
// value and not nullopt.
std::optional<QString> code(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

// Two letters alone don't make a country: EU, UN, XX and ZZ are refused. Three-letter forms work
// for KAZ and CHN but not for USA.
TEST(CountryCode, NormalizesNamesAndCodes)
{
    const struct {
        const char *text;
        const char *expected;
    } rows[] = {
        {" kz ", "KZ"},
        {"China", "CN"},
        {"chn", "CN"},
        {"People's Republic of China", "CN"},
        {"中国", "CN"},
        {"中國", "CN"},
        {"KAZ", "KZ"},
        {"kazakhstan", "KZ"},
        {"de", "DE"},
        {"EU", nullptr},
        {"xx", nullptr},
        {"ZZ", nullptr},
        {"UN", nullptr},
        {"USA", nullptr},
        {"K1", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(countryCode::normalize(QString::fromUtf8(row.text)), code(row.expected));
    }
}

// An answer that reports failure gives nothing, even with a valid country inside. Keys of the
// object itself come before nested values, so "CHN" beats the "US" written earlier under "data".
// The search goes three levels below the root and looks at the first five entries of a list.
TEST(CountryCode, FindsTheCountryInJsonAnswers)
{
    const struct {
        const char *name;
        const char *body;
        const char *expected;
    } rows[] = {
        {"lowerCaseUnderData", R"({"success":true,"data":{"country":"kz"}})", "KZ"},
        {"failedAnswerCarryingACountry", R"({"success":false,"country":"KZ"})", nullptr},
        {"errorAnswer", R"({"error":true,"data":{"country":"KZ"}})", nullptr},
        {"keysInAnyCase", R"({"Country_Code":"de"})", "DE"},
        {"firstValidKeyWins", R"({"countryCode":"EU","country":"Kazakhstan"})", "KZ"},
        {"countryBeforeNestedValues", R"({"data":{"country":"US"},"country":"CHN"})", "CN"},
        {"threeLevelsDown", R"({"data":{"result":{"location":{"country":"KZ"}}}})", "KZ"},
        {"fourLevelsDownIsTooDeep", R"({"data":{"result":{"location":{"geo":{"country":"KZ"}}}}})", nullptr},
        {"listSearchedInOrder", R"([{"ip":"x"},{"country":"us"},{"country":"kz"}])", "US"},
        {"onlyFiveListEntries", R"([1,2,3,4,5,{"country":"KZ"}])", nullptr},
        {"numberIsNoCountry", R"({"country":42})", nullptr},
        {"plainText", R"("KZ")", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(countryCode::fromJson(nlohmann::ordered_json::parse(row.body)), code(row.expected));
    }
}

// The function's own order counts, not that of the list: the CloudFront header stands last here
// but beats the valid "US".
TEST(CountryCode, TakesTheFirstValidHeaderInItsOrder)
{
    const HttpHeaders headers {{"X-Geo-Country", "US"}, {"X-Country-Code", "XX"}, {"CloudFront-Viewer-Country", "kz"}};
    EXPECT_EQ(countryCode::fromHeaders(headers), u"KZ"_s);
    EXPECT_EQ(countryCode::fromHeaders(HttpHeaders {{"X-Forwarded-For", "192.0.2.1"}}), std::nullopt);
}
