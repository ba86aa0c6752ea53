#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_timeline.h"

#include <QString>
#include <exception>
#include <optional>

// The user-facing text of a dubbing failure: the server's own short message when it is safe to show, one of the
// known provider texts, else `fallback`. Technical texts (exceptions, HTML, addresses, paths, long dumps) never pass.
QString sanitizeVideoDubError(const std::optional<QString> &error, const QString &fallback = {});
// The same for a thrown failure: our own Kazakh errors by their message; anything else counts as a technical text.
QString sanitizeVideoDubError(std::exception_ptr error, const QString &fallback = {});

// A text fit for a trace line: addresses, local paths and tokens replaced, cut to 1000 characters. A numeric URL
// becomes `apiBase` (the primary base; the configured one when empty).
QString sanitizeVideoDubDiagnosticText(const QString &text, const QString &apiBase = {});

// Trace-line helpers. Nothing in the program writes these lines anywhere; they only describe.
QString videoDubLogError(const QString &label, std::exception_ptr error);
QString videoDubSeconds(double seconds);
QString videoDubShortId(const QString &id);
QString videoDubDescribeFile(const QString &label, const QString &path, const QString &displayName = {});

// The texts of a timeline as the screen may show them: a server's words, never its technical details.
VideoDubTimeline videoDubShownTimeline(VideoDubTimeline timeline);
