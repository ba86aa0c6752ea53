#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The icons of the sign-in and registration screens: Material Icons glyphs and the three brand marks, drawn so
// that they need no picture files.
namespace AuthIcons {

inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t personAdd = 0xe7fe;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t lockPerson = 0xf8f3;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t alternateEmail = 0xe0e6;
inline constexpr char16_t shield = 0xe9e0;
inline constexpr char16_t hub = 0xe9f4;
inline constexpr char16_t bolt = 0xea0b;
inline constexpr char16_t login = 0xea77;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t explore = 0xe87a;
inline constexpr char16_t verifiedUser = 0xe8e8;
inline constexpr char16_t cloudDone = 0xe2bf;
inline constexpr char16_t openInNew = 0xe89e;

enum class Brand { Google, Apple, WhatsApp };

const QColor kGoogleRed = QColor::fromRgba(0xFFDB4437);
const QColor kAppleInk = QColor::fromRgba(0xFF111111);
const QColor kWhatsAppGreen = QColor::fromRgba(0xFF25D366);

QString glyph(char16_t icon);
QStringList families();
QIcon glyphIcon(char16_t icon, const QColor &color, int size = 20);
QIcon brandIcon(Brand brand, const QColor &color, int size = 18);

} // namespace AuthIcons
