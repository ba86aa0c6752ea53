/*
 * Gives names to icon glyphs so that drawing code need not spell out raw numbers. Each value lies
 * in Unicode's private use area (0xe000 to 0xf8ff), so it fits one char16_t and can become a
 * single QChar without a surrogate pair. The numbers mean nothing outside the icon font: drawn in
 * a text font, they have no standard shape. Being inline constexpr, they can be included from many
 * sources without duplicate definitions.
 */
#pragma once

// Code points of the Material Icons font the songs tab draws.
namespace songsIcons {
inline constexpr char16_t album = 0xe019;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t downloadDone = 0xf091;
inline constexpr char16_t downloadForOffline = 0xf000;
inline constexpr char16_t equalizer = 0xe01d;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t headphones = 0xf01f;
inline constexpr char16_t insights = 0xf092;
inline constexpr char16_t lyrics = 0xe26c;
inline constexpr char16_t musicNote = 0xe405;
inline constexpr char16_t musicOff = 0xe440;
inline constexpr char16_t offlinePin = 0xe90a;
inline constexpr char16_t pause = 0xe034;
inline constexpr char16_t personSearch = 0xf106;
inline constexpr char16_t play = 0xe037;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t repeat = 0xe040;
inline constexpr char16_t repeatOne = 0xe041;
inline constexpr char16_t search = 0xe8b6;
inline constexpr char16_t shuffle = 0xe043;
inline constexpr char16_t skipNext = 0xe044;
inline constexpr char16_t skipPrevious = 0xe045;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t voiceOver = 0xe91f;
inline constexpr char16_t wifiOff = 0xe648;
} // namespace songsIcons
