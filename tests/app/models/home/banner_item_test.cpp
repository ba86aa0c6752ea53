/*
 * Covers reading, writing and copying of a home banner. fromJson accepts loosely typed members and
 * fills gaps with defaults, toJson writes the full set in a fixed order, and copyWith derives a
 * changed banner from an existing one. Reading back a written banner has to give an equal one.
 */
#include "app/models/home/banner_item.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(BannerItem, ReadsLenientlyAndWritesEveryMemberInOrder)
{
    // Numbers given as text are parsed, and a null colour is replaced by the default one.
    const BannerItem banner = BannerItem::fromJson(ordered_json::parse(
        R"({"id": "12", "title": "Абай", "imageType": "network", "order": "3", "isActive": 1, "color": null})"));
    EXPECT_EQ(banner.id, 12);
    EXPECT_EQ(banner.imageType, BannerImageType::Network);
    EXPECT_EQ(banner.order, 3);
    EXPECT_TRUE(banner.isActive);
    EXPECT_EQ(banner.color, u"#0d6efd"_s);
    EXPECT_EQ(json::compact(banner.toJson()),
        R"({"id":12,"title":"Абай","subtitle":"","imageData":"","imageType":"network","color":"#0d6efd","order":3,"isActive":true})");
    EXPECT_EQ(BannerItem::fromJson(banner.toJson()), banner);

    const BannerItem odd
        = BannerItem::fromJson(ordered_json::parse(R"({"id": "x", "imageType": "gif", "isActive": "true"})"));
    EXPECT_FALSE(odd.id);
    EXPECT_EQ(odd.imageType, BannerImageType::Asset);
    EXPECT_FALSE(odd.isActive); // only true or the number 1 mean active
    // Leniency covers the members only: a value that is not an object throws.
    EXPECT_THROW(BannerItem::fromJson(ordered_json(5)), std::invalid_argument);
}

TEST(BannerItem, KeepsAStoredImageTypeAndDefaultsTheRest)
{
    const struct {
        const char *name;
        const char *json;
        BannerImageType type;
    } rows[] = {{"memory", R"({"imageType": "memory"})", BannerImageType::Memory},
        {"unknownType", R"({"imageType": "svg"})", BannerImageType::Asset},
        {"missingType", R"({})", BannerImageType::Asset}};
    // A missing isActive means active, unlike the text "true" above, which is present but
    // unreadable and so means inactive.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const BannerItem banner = BannerItem::fromJson(ordered_json::parse(row.json));
        EXPECT_EQ(banner.imageType, row.type);
        EXPECT_EQ(banner.color, u"#0d6efd"_s);
        EXPECT_EQ(banner.order, 0);
        EXPECT_TRUE(banner.isActive);
        EXPECT_EQ(BannerItem::fromJson(banner.toJson()), banner);
    }
    const BannerItem stored = BannerItem::fromJson(ordered_json::parse(R"({"id": null, "imageType": "memory"})"));
    // The key is still written when there is no id, with null as its value.
    EXPECT_TRUE(stored.toJson()["id"].is_null());
}

TEST(BannerItem, CopyReplacesOnlyTheGivenFields)
{
    const BannerItem banner {.id = 3, .title = u"Абай"_s, .imageType = BannerImageType::Network, .order = 2};
    const BannerItem recoloured = banner.copyWith({.color = u"#177e73"_s});
    EXPECT_EQ(recoloured.color, u"#177e73"_s);
    // Putting the old colour back must restore equality, which shows that the first copy left the
    // other fields alone.
    EXPECT_EQ(recoloured.copyWith({.color = banner.color}), banner);
    // An empty optional passed for the id is a value of its own and clears it, whereas omitting
    // the id keeps 3.
    EXPECT_EQ(banner.copyWith({.id = std::optional<qint64>()}).id, std::nullopt);
}
