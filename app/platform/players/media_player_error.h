#pragma once

#include <QString>
#include <stdexcept>

// A failure of one of the platform's media players, with what kind of failure it was, so callers branch on the kind
// and never on words or numbers in the player's description.
class MediaPlayerError : public std::runtime_error {
public:
    enum class Player { Audio, Video };
    enum class Kind { Load, AccessDenied, TimedOut, Network, Format };

    MediaPlayerError(Player player, Kind kind, QString description)
        : std::runtime_error(description.toStdString())
        , m_player(player)
        , m_kind(kind)
        , m_description(std::move(description))
    {
    }

    Player player() const { return m_player; }
    Kind kind() const { return m_kind; }
    const QString &description() const { return m_description; }

private:
    Player m_player;
    Kind m_kind;
    QString m_description;
};
