#pragma once

#include <QColor>

// The colours and sizes the settings dialog's controls share.
namespace SettingsStyle {

inline const QColor accent = QColor::fromRgba(0xFF2F654B);
inline const QColor darkAccent = QColor::fromRgba(0xFF60A5FA);
inline constexpr int kPanelMaxWidth = 340;
inline constexpr int kPanelPadding = 16;
inline constexpr int kDialogRadius = 12;

} // namespace SettingsStyle
