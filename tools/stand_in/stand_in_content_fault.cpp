/*
 * Damages a JSON answer in one chosen way, so that a client can be tried against it. apply parses
 * the body, collect lists its values, fits keeps those the fault can touch, change rewrites them
 * in place, and the tree is written out again. One number, draw, settles both the variant and,
 * when a single place is wanted, which one, so the same input gives the same damage. fits, change
 * and variantCount share the meaning of the variant numbers and must be altered together.
 */
#include "tools/stand_in/stand_in_content_fault.h"

#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

using ordered_json = nlohmann::ordered_json;

namespace {

// Stands for a number JSON cannot write until the body is written out; then the token replaces it.
const std::string kNotANumberMark = "@@zelmora-not-a-number@@";
// Indexed by the variant, so the number of entries must equal variantCount for notANumber.
const char *const kNotANumberTokens[] = {"NaN", "Infinity", "-Infinity"};
// Fits a signed 64-bit integer but is far beyond a 32-bit one.
constexpr qint64 kHugeNumber = 1'000'000'000'000'000'000;
// An item of a huge list keeps at most this much of its first item, so that the list stays about 30 MB.
constexpr size_t kListItemBytes = 300;
// Counted in UTF-16 units, not in bytes.
constexpr int kListItemTextLength = 48;

bool endsWith(const std::string &text, const char *tail)
{
    const std::string_view end(tail);
    // The size test comes first: without it the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The tails are case-sensitive, so "bookId" and "user_id" match while "paid" and "valid" do not; a
// lower-case "id" counts just as the whole key.
bool isIdKey(const std::string &key)
{
    return key == "id" || key == "ID" || endsWith(key, "Id") || endsWith(key, "ID") || endsWith(key, "_id");
}

bool isStatusKey(const std::string &key)
{
    return key == "status" || key == "state" || key == "phase" || endsWith(key, "Status") || endsWith(key, "State");
}

// Plural tails matter because the items of an array carry the array's key: a string in
// "imagePaths" is tested under that name.
bool isAddressKey(const std::string &key)
{
    for (const char *tail : {"Url", "URL", "url", "Uri", "uri", "Path", "path", "Urls", "urls", "Paths", "paths"}) {
        if (endsWith(key, tail))
            return true;
    }
    return key == "href" || key == "src" || key == "link";
}

bool looksLikeAddress(const std::string &value)
{
    // Text that starts with a slash and a blank, or is a lone slash, does not count as an address.
    return value.starts_with("http://") || value.starts_with("https://") || value.starts_with("//")
        || (value.size() > 1 && value[0] == '/' && value[1] != ' ');
}

// A place in the body: the value and the key it stands under (an array's own key for its items).
struct Candidate {
    // Points into the parsed tree, so it stays valid only until a container around it is replaced.
    ordered_json *value;
    std::string key;
    // True for whatever lies below an array at any depth, not for direct items alone.
    bool insideList = false;
};

// Every value in the body, depth first, a container before what it holds.
void collect(ordered_json &value, const std::string &key, bool insideList, std::vector<Candidate> &into)
{
    into.push_back({&value, key, insideList});
    if (value.is_object()) {
        for (auto &[member, inner] : value.items())
            collect(inner, member, insideList, into);
    } else if (value.is_array()) {
        for (ordered_json &item : value)
            collect(item, key, true, into);
    }
}

QString text(const ordered_json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

std::string utf8(const QString &value)
{
    return value.toStdString();
}

std::string hostileId(int variant)
{
    const std::string marker = utf8(StandInContentFaults::kEscapeMarker);
    switch (variant) {
    case 0:
        return "../../" + marker;
    case 1:
        return "%2e%2e%2f%2e%2e%2f" + marker;
    case 2:
        return "x/" + marker;
    case 3:
        // The explicit length of 6 keeps the leading zero byte; built from a plain C string the
        // text would be empty.
        return marker + std::string("\0.json", 6);
    default:
        // Pads with x to 10,000 bytes in total, so the marker has to be shorter than that.
        return marker + std::string(10'000 - marker.size(), 'x');
    }
}

// Variant 0 changes the letter case: "a1b" becomes "A1B", and "A1B" becomes "a1b". An id without
// letters, such as "123", has no other case and falls through to the braces of variant 1, "{123}".
std::string otherId(const std::string &id, int variant)
{
    const QString original = QString::fromStdString(id);
    if (variant == 0) {
        const QString upper = original.toUpper();
        if (upper != original)
            return utf8(upper);
        const QString lower = original.toLower();
        if (lower != original)
            return utf8(lower);
    }
    if (variant <= 1)
        return "{" + id + "}";
    // Another one's: the same but for its last character, as the next job's id looks.
    if (original.isEmpty())
        return "other";
    QString other = original;
    const QChar last = other.back();
    // The ends of the ranges wrap, so a digit stays a digit and a Latin letter a letter: "job-4"
    // becomes "job-5" and "job-9" becomes "job-0".
    other.back() = last == u'9' ? u'0' : last == u'z' ? u'a' : last == u'Z' ? u'A' : QChar(last.unicode() + 1);
    return utf8(other);
}

// For "completed" the variants give "COMPLETED", "Completed" and "cOmPlEtEd". A result equal to
// the input returns nullopt, which fits uses to pass over a status the variant would leave as it
// is.
std::optional<std::string> recased(const std::string &status, int variant)
{
    const QString original = QString::fromStdString(status);
    QString changed = original;
    if (variant == 0) {
        changed = original.toUpper();
    } else if (variant == 1) {
        for (QChar &letter : changed) {
            if (letter.isLetter()) {
                letter = letter.isUpper() ? letter.toLower() : letter.toUpper();
                break;
            }
        }
    } else {
        bool upper = false;
        for (QChar &letter : changed) {
            if (letter.isLetter()) {
                letter = upper ? letter.toUpper() : letter.toLower();
                // Advances on letters alone, so digits and underscores do not disturb the
                // alternation.
                upper = !upper;
            }
        }
    }
    if (changed == original)
        return std::nullopt;
    return utf8(changed);
}

std::string otherScheme(int variant)
{
    const std::string marker = utf8(StandInContentFaults::kEscapeMarker);
    switch (variant) {
    case 0:
        return "file:///etc/" + marker;
    case 1:
        return "javascript:alert('" + marker + "')";
    case 2:
        return "ftp://api.zelmora.test/" + marker;
    case 3:
        return "data:text/html," + marker;
    case 4:
        return "http://api.zelmora.test/uploads/" + marker + ".png";
    default:
        return "smb://192.0.2.1/" + marker;
    }
}

// What an item of a huge list keeps of the first: short texts, the first item of its own lists, and only its
// plain values when that is still long.
ordered_json slim(const ordered_json &value)
{
    if (value.is_string()) {
        // Cut as a QString, because cutting the UTF-8 bytes could split a Cyrillic letter in two.
        const QString whole = text(value);
        return whole.size() > kListItemTextLength ? ordered_json(utf8(whole.left(kListItemTextLength))) : value;
    }
    if (value.is_array())
        return value.empty() ? value : ordered_json::array({slim(value.front())});
    if (!value.is_object())
        return value;
    ordered_json kept = ordered_json::object();
    for (const auto &[key, inner] : value.items())
        kept[key] = slim(inner);
    // Measured after the members have been shortened. What remains is not measured again, so an
    // object with many plain members can still exceed the limit.
    if (kept.dump().size() > kListItemBytes) {
        ordered_json plain = ordered_json::object();
        for (const auto &[key, inner] : kept.items()) {
            if (!inner.is_structured())
                plain[key] = inner;
        }
        return plain;
    }
    return kept;
}

// The list must not be empty, since its first item is the pattern; fits makes sure of that.
// Replacing the list destroys its old items, and with them what any pointer into it referred to.
void makeHuge(ordered_json &list)
{
    const ordered_json item = slim(list.front());
    ordered_json huge = ordered_json::array();
    // The JSON type has no reserve of its own, so the underlying vector is reached directly.
    huge.get_ref<ordered_json::array_t &>().reserve(size_t(StandInContentFaults::kHugeListItems));
    for (int at = 0; at < StandInContentFaults::kHugeListItems; ++at) {
        ordered_json copy = item;
        // Each its own: a list of that many different things, not one thing many times.
        if (copy.is_object() && at > 0) {
            for (auto &[key, inner] : copy.items()) {
                // Item 0 keeps its id and item 7 of "a" becomes "a-7". Numeric ids and ids in
                // nested objects repeat.
                if (isIdKey(key) && inner.is_string())
                    inner = inner.get<std::string>() + "-" + std::to_string(at);
            }
        }
        huge.push_back(std::move(copy));
    }
    list = std::move(huge);
}

// Whether the fault fits the value.
bool fits(StandInContentFault fault, int variant, const Candidate &at)
{
    const ordered_json &value = *at.value;
    switch (fault) {
    case StandInContentFault::hostileId:
        // Numbers count too: a numeric id is replaced by a string.
        return isIdKey(at.key) && (value.is_string() || value.is_number());
    case StandInContentFault::otherId:
        return isIdKey(at.key) && value.is_string() && !value.get<std::string>().empty();
    case StandInContentFault::outOfRange:
    case StandInContentFault::notANumber:
        return value.is_number();
    case StandInContentFault::statusCase:
        return isStatusKey(at.key) && value.is_string() && recased(value.get<std::string>(), variant);
    case StandInContentFault::hugeList:
        return value.is_array() && !value.empty();
    case StandInContentFault::swappedType:
        // Variants 0 and 1 turn a number into a string, variant 2 a string into a number.
        return variant < 2 ? value.is_number() : value.is_string();
    case StandInContentFault::otherScheme:
        // Either the text looks like an address or the key says it is one; empty strings are left
        // alone, since they name no address to replace.
        return value.is_string()
            && (looksLikeAddress(value.get<std::string>())
                || (isAddressKey(at.key) && !value.empty() && !value.get<std::string>().empty()));
    }
    return false;
}

// Call it just for a value that fits accepted with the same fault and variant: the typed reads and
// the dereferenced optional below depend on that.
void change(StandInContentFault fault, int variant, ordered_json &value)
{
    switch (fault) {
    case StandInContentFault::hostileId:
        value = hostileId(variant);
        return;
    case StandInContentFault::otherId:
        value = otherId(value.get<std::string>(), variant);
        return;
    case StandInContentFault::outOfRange:
        // Floats and integers keep their kind. Adding to the absolute value makes even zero
        // negative: 2.0 gives -3.5, 5 gives -6 and 0 gives -1.
        if (value.is_number_float())
            value = variant == 0 ? -(std::abs(value.get<double>()) + 1.5) : 1e18;
        else
            value = variant == 0 ? -(std::abs(value.get<qint64>()) + 1) : kHugeNumber;
        return;
    case StandInContentFault::notANumber:
        value = kNotANumberMark;
        return;
    case StandInContentFault::statusCase:
        value = *recased(value.get<std::string>(), variant);
        return;
    case StandInContentFault::hugeList:
        makeHuge(value);
        return;
    case StandInContentFault::swappedType:
        // Variant 0 keeps the digits and changes just the type, 12 to "12"; variant 1 puts a word
        // there.
        if (variant < 2)
            value = variant == 0 ? value.dump() : std::string("бірнеше");
        else
            value = 12345;
        return;
    case StandInContentFault::otherScheme:
        value = otherScheme(variant);
        return;
    }
}

// Scrambles the bits with multiplications that wrap at 64 bits, so neighbouring draws do not pick
// neighbouring places. Zero would stay zero.
quint64 mixed(quint64 value)
{
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

} // namespace

std::optional<QByteArray> StandInContentFaults::apply(
    StandInContentFault fault, const QByteArray &body, quint64 draw, const QString &path, Reach reach)
{
    ordered_json root = ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    // Text that does not parse is refused here, and so is a bare string, number or null.
    if (!root.is_structured())
        return std::nullopt;
    // The remainder picks the variant and the quotient, further down, the place. With 6 variants a
    // draw of 17 gives variant 5 and mixed(3).
    const int variant = int(draw % quint64(variantCount(fault)));
    std::vector<Candidate> places;
    collect(root, std::string(), false, places);
    std::vector<Candidate> chosen;
    for (const Candidate &place : places) {
        // Lists inside a list that grows would grow with each of its items: only the outermost ones.
        const bool nestedList = fault == StandInContentFault::hugeList && place.insideList && reach == Reach::every;
        if (!nestedList && fits(fault, variant, place))
            chosen.push_back(place);
    }
    if (fault == StandInContentFault::otherId) {
        // The id of what was asked for, where the answer carries it.
        const QStringList asked = path.split(u'/', Qt::SkipEmptyParts);
        // For "/api/jobs/a1/status" an id "a1" in the answer is preferred over the other ids. If
        // none is echoed, the earlier choice stands.
        std::vector<Candidate> echoed;
        for (const Candidate &place : chosen) {
            if (asked.contains(text(*place.value)))
                echoed.push_back(place);
        }
        if (!echoed.empty())
            chosen = std::move(echoed);
    }
    if (chosen.empty())
        return std::nullopt;
    if (reach == Reach::one)
        chosen = {chosen[mixed(draw / quint64(variantCount(fault)) + 1) % chosen.size()]};
    // A value changes in place: nothing chosen moves, and a list that grows holds nothing else chosen.
    for (Candidate &place : chosen)
        change(fault, variant, *place.value);

    // Invalid UTF-8 becomes the replacement character; the default handler would throw instead.
    std::string written = root.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    if (fault == StandInContentFault::notANumber) {
        // The mark was written as a JSON string, so its quotes are replaced along with it and a
        // bare NaN is left, which makes the body invalid JSON.
        const std::string mark = '"' + kNotANumberMark + '"';
        for (size_t at = written.find(mark); at != std::string::npos; at = written.find(mark, at))
            written.replace(at, mark.size(), kNotANumberTokens[variant]);
    }
    return QByteArray::fromStdString(written);
}

// apply takes the remainder by this and divides by it, so it must stay at least 1. A new variant
// needs its case in change and, where the fit depends on it, in fits.
int StandInContentFaults::variantCount(StandInContentFault fault)
{
    switch (fault) {
    case StandInContentFault::hostileId:
        return 5;
    case StandInContentFault::otherId:
    case StandInContentFault::notANumber:
    case StandInContentFault::statusCase:
    case StandInContentFault::swappedType:
        return 3;
    case StandInContentFault::outOfRange:
        return 2;
    case StandInContentFault::hugeList:
        return 1;
    case StandInContentFault::otherScheme:
        return 6;
    }
    return 1;
}

// One label per fault, whatever the variant: "NaN" also covers both infinities, and "string for
// number" the reverse swap. A value outside the enumeration gives an empty string.
QString StandInContentFaults::name(StandInContentFault fault)
{
    switch (fault) {
    case StandInContentFault::hostileId:
        return QStringLiteral("hostile id");
    case StandInContentFault::otherId:
        return QStringLiteral("another id");
    case StandInContentFault::outOfRange:
        return QStringLiteral("number out of range");
    case StandInContentFault::notANumber:
        return QStringLiteral("NaN");
    case StandInContentFault::statusCase:
        return QStringLiteral("status in another case");
    case StandInContentFault::hugeList:
        return QStringLiteral("100,000 items");
    case StandInContentFault::swappedType:
        return QStringLiteral("string for number");
    case StandInContentFault::otherScheme:
        return QStringLiteral("address of another scheme");
    }
    return {};
}
