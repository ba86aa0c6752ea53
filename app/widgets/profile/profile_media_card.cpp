/*
 * Shows how far the reader has got with videos and audio: four counts on top, then rows for going
 * on with unfinished entries. The counts come from the summary and the rows from the entry list,
 * and the two are not checked against each other. The constructor builds everything once; pressing
 * a row hands that row's entry to the callback the card was given.
 */
#include "app/widgets/profile/profile_media_card.h"

#include "app/controllers/profile/profile_media_rules.h"
#include "app/services/account/profile_texts.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/profile/profile_card_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ProfileCardParts;

namespace {

// Serves both as the picture of an entry without a thumbnail and as the placeholder of one that
// has it. It sets no size of its own; continueItem() fixes that for the picture.
QWidget *mediaPlaceholder(const MediaProgressEntry &entry)
{
    auto *box = new QWidget;
    box->setObjectName(u"profile-media-placeholder"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#profile-media-placeholder { background: #E0ECFF; border-radius: 10px; }"_s);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(
        new MaterialIcon(entry.isAudio() ? MaterialIcons::headphones : MaterialIcons::videocam, 26, QColor(0xFF2563EB)),
        0, Qt::AlignCenter);
    return box;
}

} // namespace

ProfileMediaCard::ProfileMediaCard(const QList<MediaProgressEntry> &entries, const MediaProgressSummary &summary,
    std::function<void(MediaProgressEntry)> open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(new MaterialIcon(MaterialIcons::videocam, 22, QColor::fromRgba(kGreen)));
    header->addWidget(text(ProfileTexts::mediaTitle, 12, true), 1);
    column->addLayout(header);
    column->addWidget(text(ProfileTexts::mediaNote, 9.5, false, kGrey));
    auto *pills = new QWidget;
    auto *flow = new FlowLayout(8, pills);
    flow->addWidget(
        metricPill(MaterialIcons::playCircleOutline, ProfileTexts::mediaInProgress, summary.inProgressCount));
    flow->addWidget(metricPill(MaterialIcons::videocam, ProfileTexts::mediaVideo, summary.inProgressVideoCount));
    flow->addWidget(metricPill(MaterialIcons::headphones, ProfileTexts::mediaAudio, summary.inProgressAudioCount));
    flow->addWidget(metricPill(MaterialIcons::taskAlt, ProfileTexts::mediaCompleted, summary.completedCount));
    column->addWidget(pills);
    column->addWidget(text(ProfileTexts::mediaContinue, 11, true));
    if (entries.isEmpty()) {
        // Tells a reader who has not started anything from one who has finished it all: no entries
        // with 0 in progress and 3 completed gives the "nothing unfinished" text.
        const bool nothing = summary.inProgressCount < 1 && summary.completedCount < 1;
        auto *empty
            = text(nothing ? ProfileTexts::mediaNothingYet : ProfileTexts::mediaNothingUnfinished, 10, false, kGrey);
        empty->setObjectName(u"profile-media-empty"_s);
        column->addWidget(empty);
    } else {
        // The entries appear in the order given, without sorting, and those past kShownEntries are
        // left out. A shorter list is shown whole.
        for (const MediaProgressEntry &entry : entries.mid(0, kShownEntries))
            column->addWidget(continueItem(entry));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteCard(content, u"profile-media-card"_s));
}

QWidget *ProfileMediaCard::continueItem(const MediaProgressEntry &entry)
{
    // The entry is captured by value, since the list it comes from need not outlive the
    // constructor. With no callback set, a press does nothing.
    auto *item = new Pressable([this, entry] {
        if (m_open)
            m_open(entry);
    });
    item->setObjectName(u"profile-media-item"_s);
    item->setStyleSheet(u"#profile-media-item { background: #F6F8FB; border-radius: 12px; }"_s);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(8, 8, 10, 8);
    row->setSpacing(10);
    // A missing address and one of blanks both end up empty here, so neither starts a picture
    // load.
    const QString thumbnail = entry.thumbnailUrl.value_or(QString()).trimmed();
    QWidget *picture = nullptr;
    if (thumbnail.isEmpty()) {
        picture = mediaPlaceholder(entry);
    } else {
        auto *image = new ResilientNetworkImage(PictureSourceLoader::shared());
        image->setPlaceholder(mediaPlaceholder(entry));
        image->setSources({thumbnail});
        picture = image;
    }
    // Set after the choice so that the placeholder and the picture take the same space and the
    // texts of all rows line up.
    picture->setFixedSize(88, 58);
    row->addWidget(picture);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(text(entry.contentTitle, 10, true, kInk, 2));
    texts->addWidget(text(entry.courseTitle, 9, false, kGrey, 1));
    // The bar takes a fraction and the line below it the whole percentage: 45 gives 0.45 here and
    // "45% • " followed by the position there.
    texts->addWidget(thinBar(double(entry.progressPercent) / 100.0, 0xFF2563EB, 4));
    texts->addWidget(text(QString::number(entry.progressPercent) + u"% • "_s
            + ProfileMediaRules::formatMediaProgressTime(entry.positionSeconds),
        9, false, kGrey));
    // The stretch gives the texts the spare width and so keeps the closing icon at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(new MaterialIcon(
        entry.isAudio() ? MaterialIcons::headphones : MaterialIcons::videocam, 20, QColor::fromRgba(kGreen)));
    return item;
}
