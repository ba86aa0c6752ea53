#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

// The order of speech model versions: "1.2", "v2.0", "vospel-asr-1.4.0", "1.0.0-beta.2+build7". At least two
// numeric parts; a missing part counts as 0, a pre-release sorts before its release, build metadata is ignored.

// -1, 0 or 1 as left is older, the same or newer than right; none when either text is not a model version.
std::optional<int> compareModelVersions(QStringView left, QStringView right);

// The largest catalogue revision taken, what a JSON number holds exactly: a larger one is a spoiled answer, and
// kept it would make every later revision look old.
constexpr qint64 kMostCatalogRevision = (qint64(1) << 53) - 1;

// Whether a release (version, catalogue revision) may replace the current one: a newer version does, an older one
// does not, and equal or unreadable versions fall back to the revision, an equal revision included.
bool canReplaceModelVersion(QStringView version, qint64 revision, QStringView currentVersion, qint64 currentRevision);
