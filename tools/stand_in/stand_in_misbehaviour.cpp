/*
 * Turns a seed, a request and its ordinal into either no fault or one fault, then builds the
 * faulty answer from the sound one. faultFor() hashes method and path, draws against the share and
 * picks a delivery or a content fault; it changes nothing in the object, so the caller keeps the
 * count of requests. apply() then spoils a JSON body, or falls back to a delivery fault when the
 * body cannot be spoiled. That fallback comes from the fault's own draw, so the whole path stays
 * repeatable.
 */
#include "tools/stand_in/stand_in_misbehaviour.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace {

// Relies on pastTimeLimit being the last enumerator, with values running up from 0: 7 + 1 = 8. A
// fault added after it would not be drawn.
constexpr int kFaultCount = int(StandInFault::pastTimeLimit) + 1;

quint64 mix(quint64 value)
{
    // splitmix64's finaliser: every input bit reaches every output bit.
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// `hash` lets one call carry on from another, as faultFor() does for the method and then the path.
// The quint8 cast matters where char is signed: the byte 0xD0 of a Cyrillic letter would otherwise
// widen to a negative number and flip the hash's upper bits.
quint64 fnv1a(const QByteArray &bytes, quint64 hash = 0xcbf29ce484222325ULL)
{
    for (const char byte : bytes)
        hash = (hash ^ quint8(byte)) * 0x100000001b3ULL;
    return hash;
}

// "/api/songs/DAS-0003/play" belongs to "/api/songs".
QString familyOf(const QString &path)
{
    // Empty parts are dropped, so a doubled or trailing slash does not change the family. A path
    // of one segment is its own family, and "/" stays "/".
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    return u'/' + segments.mid(0, 2).join(u'/');
}

// The family's own order of the content faults, shuffled by the seed.
std::array<StandInContentFault, StandInContentFaults::kFaultCount> contentOrder(quint64 seed, const QString &family)
{
    std::array<StandInContentFault, StandInContentFaults::kFaultCount> order {};
    for (int at = 0; at < StandInContentFaults::kFaultCount; ++at)
        order[size_t(at)] = StandInContentFault(at);
    quint64 state = mix(seed ^ fnv1a(family.toUtf8()));
    // Fisher-Yates from the back: place `at` swaps with one of the places 0 to `at`, so each fault
    // stays in the order exactly once.
    for (size_t at = order.size() - 1; at > 0; --at) {
        state = mix(state);
        std::swap(order[at], order[state % (at + 1)]);
    }
    return order;
}

bool isJson(const StandInAnswer &answer)
{
    // A missing Content-Type counts as no JSON; "application/problem+json" counts as JSON.
    return answer.headers.value("Content-Type").value_or(QByteArray()).contains("json");
}

} // namespace

StandInMisbehaviour::StandInMisbehaviour(double share, quint64 seed, StandInFaultKinds kinds)
    : m_share(std::clamp(share, 0.0, 1.0))
    , m_seed(seed)
    , m_kinds(kinds)
{
}

std::optional<StandInMisbehaviour::Fault> StandInMisbehaviour::faultFor(
    const QByteArray &method, const QString &path, quint64 ordinal) const
{
    // The space keeps method and path apart, and upper-casing makes "get" and "GET" the same
    // request.
    const quint64 request = fnv1a(path.toUtf8(), fnv1a(method.toUpper() + ' '));
    // The outer mix keeps neighbouring ordinals from giving neighbouring draws.
    const quint64 draw = mix(mix(m_seed ^ request) + ordinal);
    // The top 53 bits as a fraction in [0, 1); the low bits pick the fault.
    if (double(draw >> 11) / double(1ULL << 53) >= m_share)
        return std::nullopt;
    const quint64 pick = mix(draw);
    // Under `both` the lowest bit decides the kind, so the choices after it use pick >> 1: within
    // one kind that bit is constant and would skew them.
    const bool content = m_kinds == StandInFaultKinds::content || (m_kinds == StandInFaultKinds::both && (pick & 1));
    if (!content)
        return Fault {transportFor(pick >> 1), pick};
    // The route's requests go through the family's order one after another, each route from a place of its own.
    const auto order = contentOrder(m_seed, familyOf(path));
    // Ordinal n points n places past the route's own start, wrapping at the end. Requests that
    // drew no fault use up their place too, so with a small share a route meets the order with
    // gaps.
    return Fault {order[(ordinal + request) % order.size()], pick >> 1};
}

StandInFault StandInMisbehaviour::transportFor(quint64 draw)
{
    return StandInFault(draw % kFaultCount);
}

StandInAnswer StandInMisbehaviour::apply(
    const Fault &fault, const StandInAnswer &answer, const QString &path, QString *sentName)
{
    const auto *content = std::get_if<StandInContentFault>(&fault.kind);
    std::optional<QByteArray> body;
    // Only a JSON answer with status 200 is spoiled, and an answer in pieces is joined first so
    // that the fault sees the whole document. If nothing in it can be spoiled, `body` stays unset
    // and the delivery fault below takes over.
    if (content && isJson(answer) && answer.status == 200)
        body = StandInContentFaults::apply(
            *content, answer.pieces.isEmpty() ? answer.body : answer.pieces.join(), fault.draw, path);
    if (!body) {
        const StandInFault transport = content ? transportFor(fault.draw) : std::get<StandInFault>(fault.kind);
        if (sentName)
            *sentName = name(transport);
        return apply(transport, answer);
    }
    if (sentName)
        *sentName = StandInContentFaults::name(*content);
    // Content-Type stays as json() made it while the other headers are copied. The original's
    // delays and pieces are left behind.
    StandInAnswer sent = StandInAnswer::json(*body, answer.status);
    for (const auto &[field, value] : answer.headers.fields()) {
        if (field.compare("Content-Type", Qt::CaseInsensitive) != 0)
            sent.headers.set(field, value);
    }
    return sent;
}

StandInAnswer StandInMisbehaviour::apply(StandInFault fault, const StandInAnswer &answer)
{
    const QByteArray whole = answer.pieces.isEmpty() ? answer.body : answer.pieces.join();
    // Only the answer's status, type and bytes carry over: a test's gate belongs to its own answer.
    StandInAnswer sent;
    sent.status = answer.status;
    if (const std::optional<QByteArray> type = answer.headers.value("Content-Type"))
        sent.headers.set("Content-Type", *type);
    sent.body = whole;
    switch (fault) {
    case StandInFault::serverError:
        return StandInAnswer::json(R"({"success":false,"message":"Internal server error"})", 500);
    case StandInFault::unavailable: {
        StandInAnswer busy = StandInAnswer::json(R"({"success":false,"message":"Service unavailable"})", 503);
        busy.headers.set("Retry-After", "3");
        return busy;
    }
    case StandInFault::tokenExpired: {
        StandInAnswer expired = StandInAnswer::json(R"({"success":false,"message":"Token expired"})", 401);
        expired.headers.set("WWW-Authenticate", R"(Bearer error="invalid_token")");
        return expired;
    }
    case StandInFault::htmlPage: {
        StandInAnswer page;
        page.body = "<!DOCTYPE html><html><head><title>Sign in to the network</title></head>"
                    "<body><h1>Sign in to the network</h1><form><input name=\"user\"></form></body></html>";
        page.headers.set("Content-Type", "text/html; charset=utf-8");
        return page;
    }
    case StandInFault::cutBody:
        // Half of a body under two bytes is 0, which would be the reset fault, so a short JSON
        // body takes its place. A 101-byte body is cut after 50.
        if (sent.body.size() < 2)
            sent.body = R"({"success":true,"items":[{"id":"cut"}]})";
        sent.cutAfterBytes = sent.body.size() / 2;
        return sent;
    case StandInFault::trickle: {
        // Rounds up, so at most kTricklePieces pieces come out: 1000 bytes give 8 pieces of 125,
        // 20 bytes give six of 3 and one of 2.
        const qsizetype piece = std::max<qsizetype>(1, (whole.size() + kTricklePieces - 1) / kTricklePieces);
        for (qsizetype at = 0; at < whole.size(); at += piece)
            sent.pieces.append(whole.mid(at, piece));
        sent.body.clear();
        sent.announceLength = true;
        sent.pieceDelay = kTricklePause;
        // An empty body has no pieces to pause between, so the pause goes before the answer
        // itself.
        if (sent.pieces.isEmpty())
            sent.delay = kTricklePause;
        return sent;
    }
    case StandInFault::reset:
        // With an empty body the answer would already be complete after its headers; "{}" leaves
        // something for the cut to withhold.
        sent.cutAfterBytes = 0;
        if (sent.body.isEmpty())
            sent.body = "{}";
        return sent;
    case StandInFault::pastTimeLimit:
        sent.delay = kPastTimeLimit;
        return sent;
    }
    return sent;
}

QString StandInMisbehaviour::name(StandInFault fault)
{
    switch (fault) {
    case StandInFault::serverError:
        return QStringLiteral("500");
    case StandInFault::unavailable:
        return QStringLiteral("503 Retry-After");
    case StandInFault::tokenExpired:
        return QStringLiteral("401 token expired");
    case StandInFault::htmlPage:
        return QStringLiteral("HTML page");
    case StandInFault::cutBody:
        return QStringLiteral("body cut");
    case StandInFault::trickle:
        return QStringLiteral("slow trickle");
    case StandInFault::reset:
        return QStringLiteral("connection reset");
    case StandInFault::pastTimeLimit:
        return QStringLiteral("past the time limit");
    }
    return {};
}
