#pragma once

#include <QString>

// A job id from the server becomes part of file names ("job_<id>", "dubbed_<id>.mp4"): only letters, digits, "_"
// and "-", 1 to 128 of them, are taken.
bool isValidVideoDubJobId(const QString &jobId);
