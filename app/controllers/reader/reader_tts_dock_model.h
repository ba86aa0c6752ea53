#pragma once

#include "app/models/read_aloud/zelmora_tts_reader_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the read-aloud dock shows for a reader state, the speed steps of its chip and the voice picker's
// filter: rules without widgets, so that the dock, the gallery and the tests read the same answers.
namespace ReaderTtsDockModel {

enum class Kind { Download, Error, Player };
enum class ErrorAction { SignIn, Retry };

struct Content {
    Kind kind = Kind::Player;
    // The first line: the status, the error or the offline title.
    QString title;
    // Download: the bar's value, none while it runs indeterminately.
    std::optional<double> progress;
    ErrorAction errorAction = ErrorAction::Retry;
    // Player: a busy indicator in place of play/pause, and which of the two the button shows.
    bool busy = false;
    bool playing = false;
    // Player: "Бөлік N/T · voice" or "Бөлік N / T"; none without parts.
    std::optional<QString> partLine;
    // Player: the voice button with its tooltip, from two voices up.
    std::optional<QString> voiceTooltip;
    QString speedChip;
};

using DisplayName = std::function<QString(const QString &code)>;

Content contentFor(const ZelmoraTtsReaderState &state, const DisplayName &displayName);

inline const QList<double> kSpeedSteps {0.85, 1.0, 1.15, 1.3};
// The step after the one within 0.05 of `speed` (1.3 wraps to 0.85); 0.85 when none is that close.
double nextSpeed(double speed);
// "1x" at exactly 1.0, else two decimals: "0.85x", "1.30x".
QString speedChip(double speed);

// "Дауысты таңдау (N)".
QString voiceTitle(int voiceCount);
// The search field shows from nine voices up.
bool showsVoiceSearch(int voiceCount);
// Indexes into `speakers`, in their order, whose display name or code contains the trimmed query, ignoring case.
QList<int> matchingVoices(const QStringList &speakers, const QString &query, const DisplayName &displayName);

} // namespace ReaderTtsDockModel
