#pragma once

#include <QString>

// The one User-Agent of each kind of media request; the players, the watch screens and the lesson player share them.
namespace mediaUserAgents {
inline const QString audioPlayer = QStringLiteral("Zelmora/1.0 (Qt Audio Player)");
inline const QString videoPlayer = QStringLiteral("Zelmora/1.0 (Qt Video Player)");
inline const QString videoPreflight = QStringLiteral("Zelmora/1.0 (Qt Video Preflight)");
} // namespace mediaUserAgents
