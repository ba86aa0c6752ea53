#include "app/services/home/slider_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// AccountStandIn is a base, so its session and transport are ready before the service member is
// built from them and outlive it.
class SliderServiceTest : public testing::Test, public AccountStandIn {
protected:
    SliderServiceTest()
        : service({session.api, session.region, session.deviceIds, session.clock}, transport())
    {
    }
    // Disposes while the back end still exists. A test may have disposed the service already, so a
    // second call has to be harmless.
    ~SliderServiceTest() override { service.dispose(); }

    // Sets the route anew at each call, so one test can try several bodies in turn.
    std::optional<QList<BannerItem>> fetch(const QByteArray &body, int status = 200)
    {
        backEnd.route("GET", SliderService::kActivePath, StandInAnswer::json(body, status));
        return run(service.fetchActiveSliders());
    }

    SliderService service;
};

TEST_F(SliderServiceTest, ReadsTheListBareWrappedOrAsOneObject)
{
    const QByteArray sliders = R"([{"id": 4, "authorName": "Абай", "quoteText": "Ғылым таппай мақтанба",
        "imageUrl": "https://cdn.zelmora.test/a.jpg", "order": 2},
        {"id": "5", "Title": "Шәкәрім", "Description": "Үш анық", "order": 1}, 7])";
    const std::optional<QList<BannerItem>> bare = fetch(sliders);
    ASSERT_TRUE(bare.has_value());
    ASSERT_EQ(bare->size(), 2); // the number is not a slider
    EXPECT_EQ(fetch(R"({"data": )" + sliders + "}"), bare);
    // "items" holds an object and not a list, so the reader has to pass it over and go on to
    // "sliders".
    EXPECT_EQ(fetch(R"({"items": {"x": 1}, "sliders": )" + sliders + "}"), bare);

    // Sorted by order; every slider is a network banner in the default colour.
    EXPECT_EQ(bare->at(0).id, 5);
    EXPECT_EQ(bare->at(0).title, u"Шәкәрім");
    EXPECT_EQ(bare->at(0).subtitle, u"Үш анық");
    EXPECT_EQ(bare->at(1).title, u"Абай");
    EXPECT_EQ(bare->at(1).subtitle, u"Ғылым таппай мақтанба");
    EXPECT_EQ(bare->at(1).imageData, u"https://cdn.zelmora.test/a.jpg");
    EXPECT_EQ(bare->at(1).imageType, BannerImageType::Network);
    EXPECT_EQ(bare->at(1).color, u"#0d6efd");
    EXPECT_EQ(backEnd.requests("GET", SliderService::kActivePath).back().headers.value("Accept"), "application/json");

    const std::optional<QList<BannerItem>> single = fetch(R"({"id": 9, "title": "Жалғыз"})");
    ASSERT_TRUE(single.has_value());
    ASSERT_EQ(single->size(), 1);
    EXPECT_EQ(single->at(0).title, u"Жалғыз");
    // An empty list is a good answer and must stay distinct from none.
    EXPECT_EQ(fetch("[]"), QList<BannerItem>());
}

// Unclear flags count as active, and a null field gives way to its other spelling: slider 4 takes
// "Yes" from active and "1" from sortOrder. Slider 3 has no order, gets 0 and comes first.
// Inactive sliders stay in the list with their flag off.
TEST_F(SliderServiceTest, ReadsActiveFlagsAndOrdersLeniently)
{
    const std::optional<QList<BannerItem>> banners = fetch(R"([
        {"id": 1, "isActive": "NO ", "order": "3"},
        {"id": 2, "isActive": "maybe", "sortOrder": 2},
        {"id": 3, "active": 0},
        {"id": 4, "isActive": null, "active": "Yes", "order": null, "sortOrder": "1"},
        {"id": 5, "isActive": false, "order": 4}])");
    ASSERT_TRUE(banners.has_value());
    QList<qint64> ids;
    QList<qint64> orders;
    QList<bool> active;
    for (const BannerItem &banner : *banners) {
        ids.append(banner.id.value_or(-1));
        orders.append(banner.order);
        active.append(banner.isActive);
    }
    EXPECT_EQ(ids, (QList<qint64> {3, 4, 2, 1, 5}));
    EXPECT_EQ(orders, (QList<qint64> {0, 1, 2, 3, 4}));
    EXPECT_EQ(active, (QList<bool> {false, true, true, false, false}));
}

TEST_F(SliderServiceTest, PutsARelativePictureOnThePrimaryBase)
{
    // The null imageUrl must not hide the imagePath beside it. Neither slider has an order, so
    // they keep the order of the body.
    const std::optional<QList<BannerItem>> banners
        = fetch(R"([{"imageUrl": null, "imagePath": "/uploads/sliders/q.png"}, {"image": "null"}])");
    ASSERT_TRUE(banners.has_value());
    const QUrl picture(banners->at(0).imageData);
    EXPECT_EQ(picture.scheme(), u"https");
    EXPECT_EQ(picture.host(), BackendStandIn::kDefaultHost);
    EXPECT_EQ(picture.path(), u"/uploads/sliders/q.png");
    EXPECT_EQ(banners->at(1).imageData, u""); // a placeholder word is no picture
}

TEST_F(SliderServiceTest, AnswersNoneOnAnyFailure)
{
    // The body is valid JSON and an object, which could pass for a single slider; the status has
    // to rule it out.
    EXPECT_EQ(fetch(R"({"message": "boom"})", 500), std::nullopt);
    EXPECT_EQ(fetch("<html>not json</html>"), std::nullopt);
    service.dispose();
    EXPECT_EQ(run(service.fetchActiveSliders()), std::nullopt);
}

} // namespace
