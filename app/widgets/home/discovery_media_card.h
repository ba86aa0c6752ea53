#pragma once

#include "app/models/media/media_book_summary.h"
#include "app/widgets/kit/discovery_glass.h"

#include <functional>

// A book summary of the "Кітапбаян" row: its picture (the upload's own bytes, else the course's or upload's
// addresses, else an icon) with a play badge, its kind, title, note and the word that opens it.
class DiscoveryMediaCard : public DiscoveryGlass {
public:
    DiscoveryMediaCard(const MediaBookSummary &summary, qreal cardWidth, std::function<void()> onOpen, bool dark,
        QWidget *parent = nullptr);

    // The addresses tried for a summary without picture bytes: the course's thumbnail, else its cover, else the
    // upload's thumbnail; at most one.
    static QStringList pictureSources(const MediaBookSummary &summary);
    // The height of every card of a width: picture, kind, two title lines, the note and the action word.
    static int heightFor(qreal cardWidth);
};
