/*
 * Checks how the registry makes, shares and ends services, using services that write their life
 * events to a log. The first request for a type runs the make function, and later ones return the
 * same object. Ending a service disposes it and drops the registry's share, and the registry's
 * destructor does this for whatever is left.
 */
#include "app/services/startup/service_registry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace service_registry_test {
namespace {

using Log = std::vector<std::string>;

// A service that notes its making, its dispose and its destruction.
template<int N>
struct Noted {
    explicit Noted(Log &log)
        : log(log)
    {
        log.push_back("make " + std::to_string(N));
    }
    ~Noted() { log.push_back("destroy " + std::to_string(N)); }
    void dispose() { log.push_back("dispose " + std::to_string(N)); }
    Log &log;
};

// Has no dispose(): ending only lets it go.
struct Plain {
    explicit Plain(Log &log)
        : log(log)
    {
    }
    ~Plain() { log.push_back("destroy plain"); }
    Log &log;
};

TEST(ServiceRegistry, MakesEachServiceOnceAndEndsTheStatedOnesFirstThenTheRestNewestFirst)
{
    // Outlives the registry in the inner block, whose destructor still causes entries.
    Log log;
    {
        ServiceRegistry registry;
        auto make1 = [&log] { return std::make_shared<Noted<1>>(log); };
        Noted<1> &first = registry.get<Noted<1>>(make1);
        EXPECT_EQ(&registry.get<Noted<1>>(make1), &first);
        // A service made while another is being made (its dependency) is made before it.
        registry.get<Noted<3>>([&] {
            // Requests its dependency from within its own make function, so the registry must cope
            // with a nested get(). Service 2 is complete first and counts as older than 3.
            registry.get<Noted<2>>([&log] { return std::make_shared<Noted<2>>(log); });
            return std::make_shared<Noted<3>>(log);
        });
        registry.get<Plain>([&log] { return std::make_shared<Plain>(log); });
        EXPECT_EQ(log, (Log {"make 1", "make 2", "make 3"}));
        log.clear();

        registry.end<Noted<2>>();
        registry.end<Noted<2>>(); // ended once only
        EXPECT_EQ(log, (Log {"dispose 2", "destroy 2"}));
        EXPECT_FALSE(registry.has<Noted<2>>());
        log.clear();
    }
    // Creation order was 1, 2, 3, plain. Service 2 is already gone, so the rest go as plain, 3, 1.
    EXPECT_EQ(log, (Log {"destroy plain", "dispose 3", "destroy 3", "dispose 1", "destroy 1"}));
}

TEST(ServiceRegistry, AGivenServiceIsUsedAndACopyHeldElsewhereOutlivesTheEnd)
{
    Log log;
    ServiceRegistry registry;
    auto given = std::make_shared<Noted<1>>(log);
    registry.provide(given);
    EXPECT_EQ(&registry.get<Noted<1>>([&log] { return std::make_shared<Noted<1>>(log); }), given.get());
    registry.end<Noted<1>>();
    // The single "make 1" shows that the make function wasn't used, and there is no "destroy 1"
    // yet because the local pointer still shares the object.
    EXPECT_EQ(log, (Log {"make 1", "dispose 1"}));
    given.reset();
    EXPECT_EQ(log.back(), "destroy 1");
}

TEST(ServiceRegistry, TheCurrentRegistryIsTheMountedOneWhileItLives)
{
    ServiceRegistry &fallback = ServiceRegistry::current();
    {
        ServiceRegistry mounted;
        mounted.makeCurrent();
        EXPECT_EQ(&ServiceRegistry::current(), &mounted);
    }
    // Destroying the mounted registry must restore the fallback, or current() would refer to a
    // dead object.
    EXPECT_EQ(&ServiceRegistry::current(), &fallback);
}

} // namespace
} // namespace service_registry_test
