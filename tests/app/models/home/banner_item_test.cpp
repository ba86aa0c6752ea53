#include "app/models/home/banner_item.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(BannerItem, ReadsLenientlyAndWritesEveryMemberInOrder)
{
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
    EXPECT_THROW(BannerItem::fromJson(ordered_json(5)), std::invalid_argument);
}
