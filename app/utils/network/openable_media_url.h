#pragma once

#include <QStringView>
#include <QUrl>

// The one rule for what a player, a stream probe or the stream relay may open: an https address with a host, or
// an http address on the regional twin's host and port. "file:", "data:", "blob:", asset paths and other schemes
// would let outside data read the device or feed a decoder whatever it carries.
namespace openableMediaUrl {

bool isOpenable(const QUrl &url, QStringView regionalHttpBase);
// The text parsed strictly; blank or unparseable text is not openable.
bool isOpenableAddress(QStringView url, QStringView regionalHttpBase);

} // namespace openableMediaUrl
