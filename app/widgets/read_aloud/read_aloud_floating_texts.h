#pragma once

#include <QString>

// Texts of the read-aloud orb and dock.
namespace ReadAloudFloatingTexts {

// The orb's tooltip and accessible name, shown in the user's script by the caller.
inline const QString listen = QStringLiteral("Zelmora TTS арқылы тыңдау");

} // namespace ReadAloudFloatingTexts
