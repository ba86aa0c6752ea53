/*
 * Checks that header names match in any letter case across adding, replacing, reading and
 * removing.
 */
#include "app/utils/network/http_headers.h"

#include <gtest/gtest.h>

TEST(HttpHeaders, NamesCompareWithoutCase)
{
    HttpHeaders headers {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}};
    headers.add("set-cookie", "b=2");
    headers.set("content-type", "application/json");
    // Changes nothing, because the name is already there in another case.
    headers.setIfAbsent("CONTENT-TYPE", "text/html");
    headers.setIfAbsent("Accept", "application/json");

    EXPECT_EQ(headers.value("Content-Type"), "application/json");
    // add() keeps the earlier cookie, where set() replaced the type.
    EXPECT_EQ(headers.values("SET-COOKIE"), QList<QByteArray>({"a=1", "b=2"}));
    EXPECT_EQ(headers.value("accept"), "application/json");
    headers.remove("Set-Cookie");
    EXPECT_FALSE(headers.contains("set-cookie"));
    EXPECT_EQ(headers.value("X-Missing"), std::nullopt);
}
