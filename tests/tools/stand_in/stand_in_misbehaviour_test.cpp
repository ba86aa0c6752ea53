#include "app/platform/http/qt_http_client.h"
#include "tests/support/network_task.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_misbehaviour.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Fault = StandInMisbehaviour::Fault;

std::vector<std::optional<Fault>> draws(const StandInMisbehaviour &misbehaviour, int count)
{
    std::vector<std::optional<Fault>> found;
    for (int ordinal = 0; ordinal < count; ++ordinal)
        found.push_back(misbehaviour.faultFor("GET", QStringLiteral("/api/Books"), quint64(ordinal)));
    return found;
}

} // namespace

// A run is repeated by its seed: the same seed fails the same requests in the same ways, another seed others; the
// share holds, every kind of fault turns up, and the kinds asked for are the only ones.
TEST(StandInMisbehaviour, TheSeedDecidesWhichRequestsFailAndHow)
{
    const StandInMisbehaviour quarter(0.25, 7);
    const std::vector<std::optional<Fault>> first = draws(quarter, 4000);
    EXPECT_EQ(first, draws(StandInMisbehaviour(0.25, 7), 4000));
    EXPECT_NE(first, draws(StandInMisbehaviour(0.25, 8), 4000));
    std::set<int> transport;
    std::set<int> content;
    int failed = 0;
    for (const std::optional<Fault> &fault : first) {
        if (!fault)
            continue;
        ++failed;
        if (const auto *kind = std::get_if<StandInFault>(&fault->kind))
            transport.insert(int(*kind));
        else
            content.insert(int(std::get<StandInContentFault>(fault->kind)));
    }
    EXPECT_NEAR(failed / 4000.0, 0.25, 0.03);
    EXPECT_EQ(transport.size(), size_t(StandInFault::pastTimeLimit) + 1);
    EXPECT_EQ(content.size(), size_t(StandInContentFaults::kFaultCount));
    for (const std::optional<Fault> &fault : draws(StandInMisbehaviour(0, 7), 500))
        EXPECT_FALSE(fault);
    for (const std::optional<Fault> &fault : draws(StandInMisbehaviour(1, 7), 500))
        EXPECT_TRUE(fault);
    for (const auto kinds : {StandInFaultKinds::transport, StandInFaultKinds::content}) {
        for (const std::optional<Fault> &fault : draws(StandInMisbehaviour(1, 7, kinds), 200))
            EXPECT_EQ(std::holds_alternative<StandInFault>(fault->kind), kinds == StandInFaultKinds::transport);
    }
}

// A family of routes meets every content fault within its first few: each route starts at its own place in the
// family's order, and the order is the seed's.
TEST(StandInMisbehaviour, EachFamilyMeetsEveryContentFaultSoon)
{
    const StandInMisbehaviour content(1, 11, StandInFaultKinds::content);
    const auto kindsOf = [](const StandInMisbehaviour &misbehaviour, const QString &path) {
        std::vector<int> kinds;
        for (quint64 ordinal = 0; ordinal < quint64(StandInContentFaults::kFaultCount); ++ordinal)
            kinds.push_back(int(std::get<StandInContentFault>(misbehaviour.faultFor("GET", path, ordinal)->kind)));
        return kinds;
    };
    for (const QString &path : {QStringLiteral("/api/songs/DAS-0003/play"), QStringLiteral("/api/Books")}) {
        SCOPED_TRACE(path.toStdString());
        const std::vector<int> kinds = kindsOf(content, path);
        EXPECT_EQ(std::set<int>(kinds.begin(), kinds.end()).size(), size_t(StandInContentFaults::kFaultCount));
    }
    EXPECT_NE(kindsOf(content, QStringLiteral("/api/Books")),
        kindsOf(StandInMisbehaviour(1, 12, StandInFaultKinds::content), QStringLiteral("/api/Books")));
}

// What a client meets for each fault, over the wire.
TEST(StandInMisbehaviour, EachFaultReachesTheClientAsARealServerWouldSendIt)
{
    BackendStandIn backEnd;
    const StandInAnswer books = StandInAnswer::json(R"({"items":[{"id":"a"},{"id":"b"}]})");
    const struct {
        const char *name;
        StandInFault fault;
        int status; // 0: the client gets no complete answer
        QByteArray bodyHas;
        QByteArray header;
    } rows[] = {
        {"serverError", StandInFault::serverError, 500, "Internal server error", {}},
        {"unavailable", StandInFault::unavailable, 503, "unavailable", "Retry-After"},
        {"tokenExpired", StandInFault::tokenExpired, 401, "Token expired", {}},
        {"htmlPage", StandInFault::htmlPage, 200, "<html>", {}},
        {"trickle", StandInFault::trickle, 200, R"({"id":"b"})", {}},
        {"cutBody", StandInFault::cutBody, 0, {}, {}},
        {"reset", StandInFault::reset, 0, {}, {}},
        {"pastTimeLimit", StandInFault::pastTimeLimit, 0, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", QStringLiteral("/api/Books"), StandInMisbehaviour::apply(row.fault, books));
        HttpClientOptions options;
        options.idleTimeout = 1s; // the stand-in holds past it for 20 s
        QtHttpClient client(backEnd.clientOptions(options));
        std::optional<HttpResponse> reply;
        try {
            reply = runNetworkTask(client.get(backEnd.url(QStringLiteral("/api/Books"))));
        } catch (const HttpError &) {
        }
        if (row.status == 0) {
            EXPECT_FALSE(reply) << reply->status << ' ' << reply->body.toStdString();
            continue;
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        EXPECT_TRUE(reply->body.contains(row.bodyHas)) << reply->body.toStdString();
        if (!row.header.isEmpty())
            EXPECT_TRUE(reply->headers.value(row.header)) << row.header.toStdString();
    }
}

// Switched on, the stand-in fails routed requests in place of its own answers and lists what it did; switched off, it
// answers normally again.
TEST(StandInMisbehaviour, TheStandInFailsItsRoutesWhileSwitchedOn)
{
    BackendStandIn backEnd;
    backEnd.route("GET", QStringLiteral("/api/Books"), StandInAnswer::json(R"({"items":[]})"));
    QtHttpClient client(backEnd.clientOptions());
    // A seed that fails the first request with an answer, not a dropped or held connection.
    std::optional<StandInFault> fault;
    quint64 seed = 0;
    while (!fault || *fault > StandInFault::htmlPage) {
        fault = std::get<StandInFault>(StandInMisbehaviour(1, ++seed, StandInFaultKinds::transport)
                                           .faultFor("GET", QStringLiteral("/api/Books"), 0)
                                           ->kind);
    }
    backEnd.misbehave(StandInMisbehaviour(1, seed, StandInFaultKinds::transport));
    const HttpResponse failed = runNetworkTask(client.get(backEnd.url(QStringLiteral("/api/Books"))));
    EXPECT_TRUE(failed.status != 200 || failed.body.contains("<html>")) << failed.body.toStdString();
    EXPECT_EQ(backEnd.faults(), QStringList {StandInMisbehaviour::name(*fault) + QStringLiteral(": GET /api/Books")});
    EXPECT_EQ(backEnd.requests().size(), 1u);

    backEnd.misbehave(std::nullopt);
    const HttpResponse healthy = runNetworkTask(client.get(backEnd.url(QStringLiteral("/api/Books"))));
    EXPECT_EQ(healthy.status, 200);
    EXPECT_EQ(healthy.body, QByteArray(R"({"items":[]})"));
}
