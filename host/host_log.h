#pragma once

#include <QLoggingCategory>

// The host program's own log. App's message filter, which silences the toolkit and App's debug text in a release
// build, lets this category through by its name, "zelmora.host".
Q_DECLARE_LOGGING_CATEGORY(hostLog)
