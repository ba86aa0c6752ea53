#pragma once

// Code points of the Material Icons font for the hub's own icons, beside the shared MaterialIcons.
namespace AiHubIcons {

inline constexpr char16_t translate = 0xe8e2;
inline constexpr char16_t palette = 0xe40a;
inline constexpr char16_t swapHoriz = 0xe8d4;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t addCircleOutline = 0xe148;
inline constexpr char16_t arrowUpward = 0xe5d8;
inline constexpr char16_t shortText = 0xe261;
inline constexpr char16_t textSnippet = 0xe86f;
inline constexpr char16_t gridView = 0xe9b0;
inline constexpr char16_t memory = 0xe322;
inline constexpr char16_t hourglassEmpty = 0xe88b;
inline constexpr char16_t radioChecked = 0xe837;
inline constexpr char16_t radioUnchecked = 0xe836;
inline constexpr char16_t download = 0xf090;

} // namespace AiHubIcons
