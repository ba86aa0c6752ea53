/*
 * Defines constants only: opaque colours, whole-number sizes and one real-valued corner radius.
 * The colours are inline, so all source files that include them share one object each.
 */
#pragma once

#include <QColor>

// The update card's colours and measures, shared by its pieces.
namespace UpdateCardStyle {

// Written as AARRGGBB, so the leading FF is full opacity.
inline const QColor blue = QColor::fromRgba(0xFF2196F3);
inline const QColor headingText = QColor::fromRgba(0xFF212121);
inline const QColor bodyText = QColor::fromRgba(0xFF424242);
inline const QColor versionText = QColor::fromRgba(0xFF616161);
inline const QColor laterText = QColor::fromRgba(0xFF9E9E9E);
inline const QColor closeIcon = QColor::fromRgba(0xFF757575);
inline const QColor notesFill = QColor::fromRgba(0xFFFAFAFA);

constexpr int badgeIconSize = 24;
constexpr int badgePadding = 8;
constexpr int closeIconSize = 20;
constexpr int notesPadding = 12;
constexpr int notesMaxHeight = 320;
constexpr qreal notesRadius = 8;

} // namespace UpdateCardStyle
