#pragma once

#include <QString>
#include <exception>

// What the course screens show for a failure, in Kazakh. The course, enrolment and comment services keep the
// texts the back end's other clients spell, in Chinese or English (their tests and logs read them); a screen never
// shows those, nor an address or a network library's words: a lost connection or a time-out reads as a sentence of
// its own, a known service text as its Kazakh form, and whatever is left passes through the diagnostic sanitiser.
namespace courseFailure {

// The failure of a course, enrolment or comment request, ready to show.
QString shownText(const std::exception &error);
// A failure text from a service, as above.
QString shownText(const QString &text);
// A message the server wrote for the reader (a refusal's reason, the enrolment status's message): sanitised, or
// `fallback` when nothing of it is fit to show in Kazakh.
QString serverText(const QString &text, const QString &fallback);

} // namespace courseFailure
