#pragma once

// Material Icons code points the course screens draw beyond the shared set.
namespace CourseIcons {

inline constexpr char16_t hourglassEmpty = 0xe88b;
inline constexpr char16_t sync = 0xe627;
inline constexpr char16_t adminPanelSettings = 0xef3d;
inline constexpr char16_t audiotrack = 0xe3a1;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t people = 0xe7fb;
inline constexpr char16_t cancel = 0xe5c9;
inline constexpr char16_t accessTime = 0xe192;
inline constexpr char16_t category = 0xe574;
inline constexpr char16_t howToReg = 0xe174;
inline constexpr char16_t comment = 0xe0b9;
inline constexpr char16_t note = 0xe06f;

} // namespace CourseIcons
