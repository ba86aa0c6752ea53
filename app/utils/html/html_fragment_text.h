#pragma once

#include <QString>

// The text content of an HTML fragment: its text nodes in document order, markup and comments dropped.
QString htmlFragmentText(const QString &html);
