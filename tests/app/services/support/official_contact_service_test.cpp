#include "app/services/support/official_contact_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kContactPath = u"/api/OfficialContact"_s;

class OfficialContactServiceTest : public testing::Test, public AccountStandIn {
protected:
    OfficialContactServiceTest()
        : service(OfficialContactService::Context {session.api, session.clock, session.preferences,
                      [this] { return transport(); }},
            userService())
    {
    }
    // Disposes the service while the clock, preferences and transport it was given still exist.
    ~OfficialContactServiceTest() override { service.dispose(); }

    std::optional<QString> stored() const { return session.preferences->getString(OfficialContactService::kCacheKey); }

    OfficialContactService service;
};

TEST_F(OfficialContactServiceTest, ReadsTheServerAnswerAndStoresItAsReceived)
{
    // Each field needs its own handling: a null name gives the default name, a numeric phone
    // becomes text, and an unreadable time is left out. The number is above 4294967295, so it
    // wouldn't fit into 32 bits.
    const QByteArray body = R"({"organizationName":null,"phoneNumber":87001234567,"updatedAtUtc":"later"})";
    backEnd.route("GET", kContactPath, StandInAnswer::json(body));
    const std::optional<OfficialContact> contact = run(service.fetchContact());
    ASSERT_TRUE(contact.has_value());
    EXPECT_EQ(contact->organizationName, u"官方客服");
    EXPECT_EQ(contact->phoneNumber, u"87001234567"_s);
    EXPECT_FALSE(contact->updatedAtUtc.has_value());
    EXPECT_EQ(stored(), QString::fromUtf8(body));
    // Signed out: no token goes with it.
    ASSERT_EQ(backEnd.requests("GET", kContactPath).size(), 1u);
    EXPECT_FALSE(backEnd.requests("GET", kContactPath)[0].headers.value("Authorization").has_value());
    EXPECT_EQ(backEnd.requests("GET", kContactPath)[0].headers.value("Accept"), "application/json");
}

TEST_F(OfficialContactServiceTest, AnswersFromTheStoredCopyAndRefreshesItBehind)
{
    const QString access = token({{"sub", "u1"}});
    storeTokens(access);
    run(session.preferences->setString(OfficialContactService::kCacheKey, uR"({"organizationName":"Zelmora"})"_s));
    auto held = std::make_shared<StandInGate>();
    StandInAnswer fresh = StandInAnswer::json(R"({"organizationName":"Zelmora LLP"})");
    // Keeps the server's answer back until the gate opens, so a fetch that waited for it couldn't
    // return the old name.
    fresh.gate = held;
    backEnd.route("GET", kContactPath, fresh);

    // The stored contact comes while the server still holds its answer.
    EXPECT_EQ(run(service.fetchContact())->organizationName, u"Zelmora");
    held->open();
    // Polls the preferences because the refresh runs on after the fetch has returned. The limit is
    // 1000 steps of 10 ms, or 10 s on the session's clock, and running out of steps fails the
    // test.
    EXPECT_TRUE(run([](AccountStandIn *standIn) -> QCoro::Task<bool> {
        for (int step = 0; step < 1000; ++step) {
            if (standIn->session.preferences->getString(OfficialContactService::kCacheKey)
                == uR"({"organizationName":"Zelmora LLP"})"_s)
                co_return true;
            co_await standIn->session.clock.delay(10ms);
        }
        co_return false;
    }(this)));
    EXPECT_EQ(backEnd.requests("GET", kContactPath)[0].headers.value("Authorization"), "Bearer " + access.toUtf8());
}

TEST_F(OfficialContactServiceTest, KeepsTheStoredCopyWhenTheServerFailsAndFallsBackOnAnUnusableOne)
{
    run(session.preferences->setString(OfficialContactService::kCacheKey, u"not json"_s));
    // The body is valid JSON, so it is the status 503 that must keep it from replacing the stored
    // text.
    backEnd.route("GET", kContactPath, StandInAnswer::json("{}", 503));
    EXPECT_FALSE(run(service.fetchContact()).has_value());
    EXPECT_EQ(stored(), u"not json");

    // Sets a new answer for the same path. The stored text is still unusable, so this fetch waits
    // for the server as well, and then replaces the text.
    backEnd.route("GET", kContactPath, StandInAnswer::json(R"({"email":"help@zelmora.kz"})"));
    EXPECT_EQ(run(service.fetchContact())->email, u"help@zelmora.kz"_s);
    EXPECT_EQ(stored(), uR"({"email":"help@zelmora.kz"})"_s);
}

// The token goes to the back end only: a redirect elsewhere is not followed with it.
TEST_F(OfficialContactServiceTest, DoesNotFollowARedirectWithTheToken)
{
    storeTokens(token({{"sub", "u1"}}));
    StandInAnswer moved = StandInAnswer::text("", 302);
    moved.headers.set("Location", "https://geo.zelmora.test/contact");
    backEnd.route("GET", kContactPath, moved);
    // Gives the redirect's path a usable answer, so following it would show in the result, in the
    // recorded requests and in the stored copy.
    backEnd.route("GET", u"/contact"_s, StandInAnswer::json(R"({"email":"x@y.z"})"));
    EXPECT_FALSE(run(service.fetchContact()).has_value());
    EXPECT_TRUE(backEnd.requests("GET", u"/contact"_s).empty());
    EXPECT_FALSE(stored().has_value());
}

} // namespace
