#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The ways a misbehaving back end spoils what a JSON answer says while the answer itself arrives whole and sound.
enum class StandInContentFault {
    hostileId, // an identifier "../../zelmora-escape", "%2e%2e%2fzelmora-escape", "a/b", with a NUL or 10,000 long
    otherId, // the id of what was asked for, given back in another case, in braces or as another one's
    outOfRange, // a number made negative or 1e18
    notANumber, // a number written NaN, Infinity or -Infinity, which JSON has not
    statusCase, // a status word in capitals, title case or mixed case
    hugeList, // a list of 100,000 items
    swappedType, // a string where a number stands, or a number where a string does
    otherScheme, // an address with another scheme: file:, javascript:, ftp:, data:, plain http:, smb:
};

// Puts a content fault into a JSON answer. Which value it spoils and how is chosen by a draw, so that the same draw
// spoils the same body the same way.
class StandInContentFaults {
public:
    static constexpr int kFaultCount = int(StandInContentFault::otherScheme) + 1;
    static constexpr int kHugeListItems = 100'000;
    // Every hostile identifier and address names this, so that a test can look for anything made from one.
    static inline const QString kEscapeMarker = QStringLiteral("zelmora-escape");

    enum class Reach {
        one, // one value of those the fault fits
        every, // all of them
    };

    // The body with the fault in it; none when the body is no JSON or holds nothing the fault fits. path: the
    // request's path, whose segments name what was asked for (otherId changes an id that equals one of them, or
    // any id when none does).
    static std::optional<QByteArray> apply(StandInContentFault fault, const QByteArray &body, quint64 draw,
        const QString &path = {}, Reach reach = Reach::one);

    // How many forms the fault takes; the draw modulo this count picks one.
    static int variantCount(StandInContentFault fault);
    static QString name(StandInContentFault fault);
};
