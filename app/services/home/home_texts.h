#pragma once

#include <QString>

// The home page's own texts.
namespace HomeTexts {

inline const QString tabHome = QStringLiteral("Білім");
inline const QString tabMedia = QStringLiteral("Медия");
inline const QString tabAi = QStringLiteral("AI");
inline const QString tabProfile = QStringLiteral("Мен");

inline const QString refreshError = QStringLiteral("Кітаптарды жүктеу кезінде қате пайда болды");
inline const QString editorButton = QStringLiteral("Редактор");
inline const QString toZaze = QStringLiteral("Төте жазу");
inline const QString toCyrillic = QStringLiteral("Қалыпты жазу");

} // namespace HomeTexts
