#pragma once

class QWidget;

// The home tab's discovery view and its slow-network card, drawn from fixture data without services.
namespace galleryDiscovery {

enum class View {
    // Books, summaries, continue reading, articles and stories; the day's pick with an AI reason.
    Full,
    // The day's pick without a reason, for a guest, no summaries yet.
    DayPick,
};
enum class Hint { OfflineBundle, Report, Busy };

QWidget *view(View view);
// The slow-network card in one of its three button modes (China mode for the report).
QWidget *hintCard(Hint hint, bool dark);

} // namespace galleryDiscovery
