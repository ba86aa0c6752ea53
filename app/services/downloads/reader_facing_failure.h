#pragma once

#include <QString>

// The Kazakh form of a download or book failure for the reader. The services keep their texts as the back end's
// other clients spell them (the bookshelf recognises the no-content failure by its text, logs quote them); what
// reaches a screen passes through here, and the screen shows it in the chosen script. Text that is already
// Kazakh passes unchanged.
QString readerFacingFailure(const QString &text);
