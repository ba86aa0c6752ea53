#pragma once

#include "engine/binary_messenger.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The application's own Google client identifier, as the host reads it from the bundle's configuration over
// "com.zelmora.app/google_sign_in_config"; none without a host, without an answer or with a blank one.
QCoro::Task<std::optional<QString>> askHostGoogleClientId(std::optional<BinaryMessenger> host);
