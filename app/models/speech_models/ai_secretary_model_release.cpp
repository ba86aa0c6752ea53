/*
 * Reads and checks the description of a downloadable speech model, writes it back, and compares
 * releases with each other and with the running platform. Reading goes field by field and stops at
 * the first bad one with a single shared error, so a caller never gets a half-filled release. The
 * download address must also pass isSafeDownloadUrl, which inspects the text of the URL and makes
 * no network lookup. Checksums are brought to lower case on reading, and the comparisons rely on
 * that.
 */
#include "app/models/speech_models/ai_secretary_model_release.h"

#include "app/models/speech_models/model_record_fields.h"
#include "app/platform/system/platform_words.h"
#include "app/utils/errors/format_error.h"

#include <QStringList>
#include <algorithm>
#include <array>

using namespace modelRecordFields;
using namespace Qt::StringLiterals;

namespace {

const char *const kInvalidRelease = "Invalid AI secretary model release";

// Compares plain ASCII ranges because the Unicode letter tests of QChar would also let in Cyrillic
// and other scripts.
bool isAsciiAlphanumeric(QChar c, bool upperCaseAllowed)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (upperCaseAllowed && c >= u'A' && c <= u'Z');
}

// ^[A-Za-z0-9][A-Za-z0-9._+\-]{0,79}$
bool isReleaseVersionText(QStringView text)
{
    // The empty test must come first, since text[0] needs at least one character.
    return !text.isEmpty() && text.size() <= 80 && isAsciiAlphanumeric(text[0], true)
        && std::all_of(text.begin(), text.end(),
            [](QChar c) { return isAsciiAlphanumeric(c, true) || c == u'.' || c == u'_' || c == u'+' || c == u'-'; });
}

// ^[a-z0-9][a-z0-9._\-]{0,79}$
bool isRuntimeIdText(QStringView text)
{
    return !text.isEmpty() && text.size() <= 80 && isAsciiAlphanumeric(text[0], false)
        && std::all_of(text.begin(), text.end(),
            [](QChar c) { return isAsciiAlphanumeric(c, false) || c == u'.' || c == u'_' || c == u'-'; });
}

// An exact, case-sensitive match: "Windows" is refused.
bool isKnownPlatform(const QString &platform)
{
    static const std::array<QString, 6> platforms {
        u"android"_s, u"ios"_s, u"macos"_s, u"windows"_s, u"linux"_s, u"all"_s};
    return std::find(platforms.begin(), platforms.end(), platform) != platforms.end();
}

// A number as the standard integer reader takes it: an optional sign, then decimal or "0x" hexadecimal digits.
std::optional<qint64> integerLabel(QStringView label)
{
    bool negative = false;
    if (!label.isEmpty() && (label[0] == u'-' || label[0] == u'+')) {
        negative = label[0] == u'-';
        label = label.mid(1);
    }
    // "0x7f" leaves the digits "7f" and gives 127. A bare "0x" is too short to count as
    // hexadecimal and then fails the digit test on its x.
    const bool hex = label.size() > 2 && label[0] == u'0' && (label[1] == u'x' || label[1] == u'X');
    const QStringView digits = hex ? label.mid(2) : label;
    // Digits are checked by hand because toLongLong takes a sign of its own, which would let a
    // label such as "+-5" through.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
            return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
        }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

// Private, loopback, link-local, "this network", multicast and reserved addresses, and numbers that are no octet.
bool isUnsafeIpv4(const QString &host)
{
    const QStringList labels = host.split(u'.');
    // Anything but four labels is not treated as an IPv4 address here and is left to the caller's
    // other checks.
    if (labels.size() != 4)
        return false;
    std::array<qint64, 4> parts {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> part = integerLabel(labels[i]);
        if (!part)
            return false; // a host name that merely has four labels
        parts[i] = *part;
    }
    // Four numbers with one outside 0 to 255 are no usable address, so the host is refused instead
    // of being taken for a name.
    if (std::any_of(parts.begin(), parts.end(), [](qint64 part) { return part < 0 || part > 255; }))
        return true;
    const qint64 first = parts[0];
    // Whole blocks are matched by their first one or two numbers: 172 is refused only with a
    // second number from 16 to 31, and 224 upwards covers multicast and reserved space.
    return first == 0 || first == 10 || first == 127 || first >= 224 || (first == 169 && parts[1] == 254)
        || (first == 172 && parts[1] >= 16 && parts[1] <= 31) || (first == 192 && parts[1] == 168);
}

} // namespace

AiSecretaryModelRelease AiSecretaryModelRelease::fromJson(const ordered_json &map)
{
    if (!map.is_object())
        throw FormatError(kInvalidRelease);
    AiSecretaryModelRelease release;
    release.id = strictText(map, "id");
    if (!isHex(release.id, 32))
        throw FormatError(kInvalidRelease);

    release.name = strictText(map, "name"); // kept untrimmed
    // The trimmed text is used only to refuse a blank name; the limit of 80 counts the surrounding
    // spaces, as they are kept.
    if (release.name.trimmed().isEmpty() || release.name.size() > 80)
        throw FormatError(kInvalidRelease);

    release.version = strictText(map, "version");
    if (!isReleaseVersionText(release.version))
        throw FormatError(kInvalidRelease);
    release.platform = strictText(map, "platform");
    if (!isKnownPlatform(release.platform))
        throw FormatError(kInvalidRelease);
    release.runtimeId = strictText(map, "runtimeId");
    if (!isRuntimeIdText(release.runtimeId))
        throw FormatError(kInvalidRelease);

    // A JSON integer only: 1000.0 and "1000" are refused, and so is anything past 32 GiB.
    const std::optional<qint64> size = integer(map, "sizeBytes");
    if (!size || *size <= 0 || *size > kMaxSizeBytes)
        throw FormatError(kInvalidRelease);
    release.sizeBytes = *size;

    const QString sha256 = strictText(map, "sha256");
    if (!isHex(sha256, 64, true))
        throw FormatError(kInvalidRelease);
    // Lower case gives one form to each checksum, so sameArchive can compare the texts directly.
    release.sha256 = sha256.toLower();

    release.downloadUrl = strictText(map, "downloadUrl");
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it, which
    // matters because the original text is stored, not the parsed form.
    const QUrl url(release.downloadUrl, QUrl::StrictMode);
    if (!url.isValid() || !isSafeDownloadUrl(url))
        throw FormatError(kInvalidRelease);

    // The fingerprint is optional: a missing, non-text or malformed one leaves the field empty and
    // does not refuse the release.
    if (const auto fingerprint = map.find("sourceFingerprint"); fingerprint != map.end() && fingerprint->is_string()) {
        const QString text = QString::fromStdString(fingerprint->get<std::string>()).trimmed();
        if (isHex(text, 64, true))
            release.sourceFingerprint = text.toLower();
    }
    return release;
}

ordered_json AiSecretaryModelRelease::toJson() const
{
    ordered_json map = ordered_json::object();
    map["id"] = id;
    map["name"] = name;
    map["version"] = version;
    map["platform"] = platform;
    map["runtimeId"] = runtimeId;
    map["downloadUrl"] = downloadUrl;
    map["sizeBytes"] = sizeBytes;
    map["sha256"] = sha256;
    // The key is left out when there is no fingerprint, so no null is written.
    if (sourceFingerprint)
        map["sourceFingerprint"] = *sourceFingerprint;
    return map;
}

// Tells whether two releases stand for the same file contents for the same runtime; id, name,
// version, platform and address may differ.
bool AiSecretaryModelRelease::sameArchive(const AiSecretaryModelRelease &other) const
{
    return runtimeId == other.runtimeId && sizeBytes == other.sizeBytes && sha256 == other.sha256;
}

// Stricter than sameArchive, as the identity must match too. The name, address and fingerprint are
// still ignored, so a release moved to another address remains the same package.
bool AiSecretaryModelRelease::samePackage(const AiSecretaryModelRelease &other) const
{
    return id == other.id && version == other.version && platform == other.platform && sameArchive(other);
}

// A release fits when it names this build's own platform word or the word for all platforms.
bool AiSecretaryModelRelease::matchesPlatform() const
{
    return platform == QLatin1String(PlatformWords::kSpeechModelPlatform)
        || platform == QLatin1String(PlatformWords::kAllPlatforms);
}

bool AiSecretaryModelRelease::isSafeDownloadUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"https")
        return false;
    const QString host = url.host().toLower();
    // Login data, a query or a fragment refuses the address; hasQuery is true even for a bare "?"
    // at the end.
    if (host.isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    // Names that point to this device or the local network are refused by their ending, so
    // "printer.local" fails.
    if (host == u"localhost" || host.endsWith(u".local") || host.endsWith(u".localhost"))
        return false;
    if (host.contains(u':')) // an IPv6 literal
        return false;
    if (isUnsafeIpv4(host))
        return false;
    // A host without a dot is a single-label name, such as "server", that only a local network
    // would resolve.
    return host.contains(u'.');
}
