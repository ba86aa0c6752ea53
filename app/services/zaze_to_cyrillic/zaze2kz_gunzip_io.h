#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes a gzip stream (RFC 1952; concatenated members are joined). Safe to call from any thread: every call has
// its own decoder state. Throws FormatError when the stream is malformed or truncated.
QByteArray gunzipZaze2KzBundle(QByteArrayView bytes);
