#pragma once

#include <QString>

// Texts the diagnostic sanitiser shows in place of what it must not.
namespace DiagnosticTexts {

inline const QString errorFallback = QStringLiteral("Қате пайда болды. Сәлден кейін қайта көріңіз.");

} // namespace DiagnosticTexts
