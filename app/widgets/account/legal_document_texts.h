/*
 * Shared interface strings; updatedPrefix ends in a space, so a value can follow directly.
 */
#pragma once

#include <QString>

namespace LegalDocumentTexts {
inline const QString back = QStringLiteral("Back");
inline const QString updatedPrefix = QStringLiteral("Соңғы жаңарту: ");
inline const QString openFailed = QStringLiteral("Сілтемені ашу мүмкін болмады");
} // namespace LegalDocumentTexts
