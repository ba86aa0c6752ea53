#pragma once

#include <QString>

namespace UserServiceTexts {
inline const QString noAccessToken = QStringLiteral("Кіру токені алынбады");
inline const QString unreadableUser = QStringLiteral("Пайдаланушы деректері танылмады");
} // namespace UserServiceTexts
