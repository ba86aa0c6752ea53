#pragma once

#include <QString>

// The standard reason phrase of an HTTP status ("Not Found" for 404), empty for a status without one. The
// transport does not hand on the server's own phrase (HTTP/2 has none), so texts that name a status use this.
QString httpReasonPhrase(int status);
