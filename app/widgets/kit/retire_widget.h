#pragma once

class QWidget;

// Takes a widget out of sight, out of its layout and out of object-name lookups, and deletes it on the next turn of
// the event loop: a view rebuilt from a click may not delete the button whose signal is still being delivered.
void retireWidget(QWidget *widget);
