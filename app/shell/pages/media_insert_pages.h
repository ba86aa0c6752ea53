#pragma once

#include "app/controllers/media/media_insert_opener.h"

class Clock;

// The media insert dialog as the articles, the reader and the media hub open it.
namespace mediaInsertPages {

// The dialog over the program's upload chain (restriction codes and revoked sessions act, the category list carries
// the token) and the desktop's file dialogs, video player and video tools. The clock outlives every dialog.
MediaInsertOpener desktopMediaInsert(Clock &clock);

} // namespace mediaInsertPages
