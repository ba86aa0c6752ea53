#pragma once

#include <QString>
#include <array>

// A fresh random version-4 UUID in lower-case hexadecimal with hyphens, drawn from the system's secure source: the
// identifier a sender gives a support message so that the server recognises a repeated send.
QString newSupportRequestId();
// The same from the given 16 bytes (version and variant bits set here).
QString supportRequestIdFromBytes(std::array<quint8, 16> bytes);
