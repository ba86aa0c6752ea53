#pragma once

#include <QtGlobal>

// The breakpoints of the glass kit: where tab bars start to scroll and action bars stack.
namespace KitLayout {

// The system's text scaling (1 = normal); the start-up sets it from the platform.
qreal textScale();
void setTextScale(qreal scale);

// Large text: a 14 text scaled beyond 18.
bool largeText(qreal scale);
// Tabs scroll sideways, centred, on a screen narrower than 380 or with large text.
bool tabBarCompact(qreal screenWidth, qreal scale);
// Action bars stack the title over the actions below 500 of width or with large text.
bool actionBarCompact(qreal width, qreal scale);
// The width of each of `count` actions in an action bar `width` wide.
qreal actionWidth(qreal width, int count, qreal scale);

} // namespace KitLayout
