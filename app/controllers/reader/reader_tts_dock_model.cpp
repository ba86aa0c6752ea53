/*
 * Turns the engine's reader state into plain values for the read-aloud dock. contentFor picks one
 * of three layouts from the phase: download and error return early with their own title, and the
 * other phases share the player layout. The helpers work from their arguments alone and keep no
 * state between calls, so the same state gives the same content.
 */
#include "app/controllers/reader/reader_tts_dock_model.h"

#include "app/controllers/reader/reader_tts_texts.h"

#include <algorithm>
#include <cmath>

namespace ReaderTtsDockModel {

namespace {

bool isBusy(ZelmoraTtsPlaybackPhase phase)
{
    return phase == ZelmoraTtsPlaybackPhase::preparingEngine || phase == ZelmoraTtsPlaybackPhase::synthesizing;
}

// currentEntryIndex counts from zero, so index 2 of 12 entries reads "3/12". A voice index outside
// the speaker list drops the name and gives "3 / 12" instead.
std::optional<QString> partLineFor(const ZelmoraTtsReaderState &state, const DisplayName &displayName)
{
    if (state.totalEntries <= 0)
        return std::nullopt;
    const QString n = QString::number(state.currentEntryIndex + 1);
    const QString t = QString::number(state.totalEntries);
    const int voice = state.selectedVoiceIndex;
    if (!state.speakers.isEmpty() && voice >= 0 && voice < state.speakers.size())
        return ReaderTtsTexts::part + n + u'/' + t + QStringLiteral(" · ") + displayName(state.speakers[voice]);
    return ReaderTtsTexts::part + n + QStringLiteral(" / ") + t;
}

} // namespace

Content contentFor(const ZelmoraTtsReaderState &state, const DisplayName &displayName)
{
    Content content;
    switch (state.phase) {
    case ZelmoraTtsPlaybackPhase::downloadingModel:
        content.kind = Kind::Download;
        content.title = state.statusMessage.value_or(ReaderTtsTexts::downloading);
        // At 0.01 or below, progress stays empty and the bar runs without a value.
        if (state.downloadProgress > 0.01)
            content.progress = std::clamp(state.downloadProgress, 0.0, 1.0);
        return content;
    case ZelmoraTtsPlaybackPhase::error:
        content.kind = Kind::Error;
        content.title = state.errorMessage.value_or(ReaderTtsTexts::failed);
        content.errorAction = state.authRequired ? ErrorAction::SignIn : ErrorAction::Retry;
        return content;
    default:
        break;
    }
    content.kind = Kind::Player;
    content.title = state.statusMessage.value_or(ReaderTtsTexts::offline);
    content.busy = isBusy(state.phase);
    content.playing = state.phase == ZelmoraTtsPlaybackPhase::playing;
    content.partLine = partLineFor(state, displayName);
    // With a single voice there is nothing to choose, so the tooltip stays empty.
    if (state.speakers.size() >= 2)
        content.voiceTooltip = voiceTitle(int(state.speakers.size()));
    content.speedChip = speedChip(state.speed);
    return content;
}

double nextSpeed(double speed)
{
    for (int i = 0; i < kSpeedSteps.size(); ++i) {
        // The steps lie 0.15 apart, so at most one can match: 1.12 counts as 1.15 and moves on to
        // 1.3, while 1.07 matches none.
        if (std::abs(kSpeedSteps[i] - speed) < 0.05)
            return kSpeedSteps[(i + 1) % kSpeedSteps.size()];
    }
    return kSpeedSteps.first();
}

QString speedChip(double speed)
{
    // The comparison is exact: 1.001 gives "1.00x".
    if (speed == 1.0)
        return QStringLiteral("1x");
    return QString::number(speed, 'f', 2) + u'x';
}

QString voiceTitle(int voiceCount)
{
    return ReaderTtsTexts::chooseVoice + QString::number(voiceCount) + u')';
}

bool showsVoiceSearch(int voiceCount)
{
    return voiceCount > 8;
}

QList<int> matchingVoices(const QStringList &speakers, const QString &query, const DisplayName &displayName)
{
    // A query of spaces trims to empty and then matches every speaker.
    const QString wanted = query.trimmed().toLower();
    QList<int> matches;
    for (int i = 0; i < speakers.size(); ++i) {
        if (wanted.isEmpty() || displayName(speakers[i]).toLower().contains(wanted)
            || speakers[i].toLower().contains(wanted))
            matches.append(i);
    }
    return matches;
}

} // namespace ReaderTtsDockModel
