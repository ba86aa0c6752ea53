#pragma once

#include <QString>

// What start-up tells the user.
namespace StartupTexts {

inline const QString startupFailed = QStringLiteral("Қолданба іске қосылмады.");

} // namespace StartupTexts
