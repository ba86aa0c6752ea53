/*
 * Orders model version strings and decides whether one model may replace another. A version is
 * split by a pattern into numeric core parts and optional pre-release identifiers; the core is
 * compared first, and the pre-release only when the cores are equal. Numbers stay digit strings
 * throughout, so their length cannot cause an overflow. Text that does not fit the pattern has no
 * order, and canReplaceModelVersion then goes by the revision.
 */
#include "app/utils/speech_models/model_version.h"

#include "app/utils/text/ecma_regex.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <vector>

namespace {

// The views point into the string given to parseModelVersion, which has to outlive this object.
struct ModelVersionParts {
    QList<QStringView> core;
    QList<QStringView> preRelease; // empty: a release
};

const EcmaRegex &modelVersionPattern()
{
    // Group 1 is the core and needs at least two parts, so "v1.2" matches and "v2" does not. Group
    // 2 is the pre-release. A "+" suffix is accepted but not captured, so it has no effect on the
    // order.
    static const EcmaRegex pattern(
        uR"(^(?:vospel(?:-asr)?[-_]|v)?(\d+(?:\.\d+)+)(?:-([A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*))?(?:\+[A-Za-z0-9.-]+)?$)",
        u"i");
    return pattern;
}

// The digits without leading zeros ("" for zero), so that runs of any length compare by length, then by text.
QStringView significantDigits(QStringView digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    return digits.mid(first);
}

int compareMagnitudes(QStringView left, QStringView right)
{
    left = significantDigits(left);
    right = significantDigits(right);
    // Without leading zeros the longer number is the larger: "10" beats "009", which has become
    // "9". At equal length, text order is also numeric order.
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    const int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// A signed integer of any size, as decimal digits.
struct BigInteger {
    bool negative = false;
    QString digits;
};

QString hexToDecimal(QStringView hex)
{
    // Multiplies the number so far by 16 and adds the next digit, in decimal. "1F" goes from 1 to
    // 16 + 15 = 31, stored as 1, 3 and reversed at the end.
    std::vector<int> decimal {0}; // least significant digit first
    for (const QChar c : hex) {
        int carry = c.isDigit() ? c.unicode() - u'0' : (c.toLower().unicode() - u'a' + 10);
        for (int &digit : decimal) {
            const int value = digit * 16 + carry;
            digit = value % 10;
            carry = value / 10;
        }
        // The carry can reach 15 and need two new digits: for "9F", 9 × 16 + 15 = 159 leaves 9 and
        // a carry of 15, which adds 5 and then 1.
        for (; carry > 0; carry /= 10)
            decimal.push_back(carry % 10);
    }
    QString text;
    for (auto it = decimal.rbegin(); it != decimal.rend(); ++it)
        text.append(QChar(u'0' + *it));
    return text;
}

// The standard integer forms: an optional sign, then decimal digits or "0x" and hexadecimal digits.
std::optional<BigInteger> parseInteger(QStringView text)
{
    BigInteger value;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        value.negative = text[0] == u'-';
        text = text.mid(1);
    }
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isHexDigit = [&](QChar c) { return isAsciiDigit(c) || (c.toLower() >= u'a' && c.toLower() <= u'f'); };
    // A bare "0x" is too short for this branch and then fails the decimal test, so it counts as a
    // word.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        const QStringView hex = text.mid(2);
        if (!std::all_of(hex.begin(), hex.end(), isHexDigit))
            return std::nullopt;
        value.digits = hexToDecimal(hex);
    } else {
        if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isAsciiDigit))
            return std::nullopt;
        value.digits = text.toString();
    }
    if (significantDigits(value.digits).isEmpty())
        value.negative = false; // -0 is 0
    return value;
}

int compareIntegers(const BigInteger &left, const BigInteger &right)
{
    if (left.negative != right.negative)
        return left.negative ? -1 : 1;
    const int magnitude = compareMagnitudes(left.digits, right.digits);
    // Among negative numbers the larger magnitude is the smaller value: -5 sorts before -3.
    return left.negative ? -magnitude : magnitude;
}

int compareIdentifiers(QStringView left, QStringView right)
{
    const std::optional<BigInteger> leftNumber = parseInteger(left);
    const std::optional<BigInteger> rightNumber = parseInteger(right);
    // Two numbers compare by value, so "2" sorts before "10" and "0x10" equals "16". Mixed
    // identifiers such as "beta10" are words, and "beta10" sorts before "beta2".
    if (leftNumber && rightNumber)
        return compareIntegers(*leftNumber, *rightNumber);
    if (leftNumber || rightNumber)
        return leftNumber ? -1 : 1; // a numeric identifier sorts before a word
    const int order = left.compare(right); // by UTF-16 code units
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::optional<ModelVersionParts> parseModelVersion(const QString &text)
{
    const std::optional<EcmaRegex::Match> match = modelVersionPattern().match(text);
    if (!match)
        return std::nullopt;
    ModelVersionParts parts;
    const EcmaRegex::Span core = match->span(1);
    parts.core = QStringView(text).mid(core.start, core.length()).split(u'.');
    if (const EcmaRegex::Span pre = match->span(2); pre.isValid())
        parts.preRelease = QStringView(text).mid(pre.start, pre.length()).split(u'.');
    return parts;
}

} // namespace

std::optional<int> compareModelVersions(QStringView left, QStringView right)
{
    // Kept as named strings because the parsed parts are views into them.
    const QString leftText = left.trimmed().toString();
    const QString rightText = right.trimmed().toString();
    const std::optional<ModelVersionParts> a = parseModelVersion(leftText);
    const std::optional<ModelVersionParts> b = parseModelVersion(rightText);
    if (!a || !b)
        return std::nullopt;
    const qsizetype positions = std::max(a->core.size(), b->core.size());
    for (qsizetype i = 0; i < positions; ++i) {
        // A missing part counts as zero, so "1.2" and "1.2.0" are equal.
        const QStringView x = i < a->core.size() ? a->core[i] : QStringView(u"0");
        const QStringView y = i < b->core.size() ? b->core[i] : QStringView(u"0");
        if (const int order = compareMagnitudes(x, y); order != 0)
            return order;
    }
    // With equal cores a release ranks above its pre-releases: "1.2.0" is newer than "1.2.0-rc".
    if (a->preRelease.isEmpty() || b->preRelease.isEmpty()) {
        if (a->preRelease.isEmpty() == b->preRelease.isEmpty())
            return 0;
        return a->preRelease.isEmpty() ? 1 : -1;
    }
    const qsizetype common = std::min(a->preRelease.size(), b->preRelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const int order = compareIdentifiers(a->preRelease[i], b->preRelease[i]); order != 0)
            return order;
    }
    // All shared identifiers are equal, so the longer list is newer: "1.0-rc" comes before
    // "1.0-rc.1".
    if (a->preRelease.size() == b->preRelease.size())
        return 0;
    return a->preRelease.size() < b->preRelease.size() ? -1 : 1;
}

bool canReplaceModelVersion(QStringView version, qint64 revision, QStringView currentVersion, qint64 currentRevision)
{
    const std::optional<int> order = compareModelVersions(version, currentVersion);
    // The revision decides only when the versions are equal or cannot be compared, and an equal
    // revision may replace the current one. A lower version is refused whatever its revision.
    if (!order || *order == 0)
        return revision >= currentRevision;
    return *order > 0;
}
