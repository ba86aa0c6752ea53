#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The system's address look-up of a host name: the first address found as text, or none when none is found or
// the look-up fails. Has no time limit of its own; callers bound it with their clock.
QCoro::Task<std::optional<QString>> lookupFirstHostAddress(QString host);
