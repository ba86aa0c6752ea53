/*
 * Builds a card for a book summary that comes from a course or from an upload, and answers two
 * questions without a card: which picture address to try and how tall a card is. The constructor
 * takes title, note and picture from the source at hand, lays a badge over the picture and stacks
 * the texts beneath. `heightFor` repeats the constructor's padding, spacing and text scales as
 * numbers, so a change in one needs the same change in the other.
 */
#include "app/widgets/home/discovery_media_card.h"

#include "app/services/home/home_discovery_texts.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Returned without a parent, for the caller to place. A widget can sit in only one place, so the
// network image gets two separate ones, for loading and for no picture.
QWidget *mediaPlaceholder(bool audio, QColor accent)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->addWidget(new MaterialIcon(audio ? MaterialIcons::headphones : MaterialIcons::tv, 34,
                          DiscoveryParts::withAlpha(accent, 0.5), holder),
        0, Qt::AlignCenter);
    return holder;
}

// Skips missing and blank values and returns the first other one trimmed: from nothing, "  " and "
// a " it returns "a". With none left the result is empty.
QString firstPresent(std::initializer_list<std::optional<QString>> values)
{
    for (const std::optional<QString> &value : values) {
        if (value && !value->trimmed().isEmpty())
            return value->trimmed();
    }
    return {};
}

} // namespace

// Either pointer may be null here; its values then count as missing. When no address is found the
// list is empty, rather than holding an empty string.
QStringList DiscoveryMediaCard::pictureSources(const MediaBookSummary &summary)
{
    const Course *course = summary.course();
    const UploadedMediaItem *upload = summary.upload();
    const QString url = firstPresent({course ? course->thumbnailUrl : std::nullopt,
        course ? course->coverUrl : std::nullopt, upload ? upload->thumbnailUrl : std::nullopt});
    return url.isEmpty() ? QStringList {} : QStringList {url};
}

// For a width of 176 the picture is 160 by 100. Padding of 8 and 10, four gaps of 5 between the
// five items and a spare 4 bring that to 142, and the text lines come on top. The note is counted
// even when a summary has none, so cards of one width can share one height.
int DiscoveryMediaCard::heightFor(qreal cardWidth)
{
    const int pictureWidth = std::max(1, int(std::round(cardWidth - 16)));
    return 8 + 10 + int(std::round(pictureWidth / 1.6)) + 4 * 5
        + std::max(14, DiscoveryParts::linesHeight(0.8, true, 1)) + DiscoveryParts::linesHeight(0.95, true, 2)
        + DiscoveryParts::linesHeight(0.8, false, 1) + DiscoveryParts::linesHeight(0.85, true, 1) + 4;
}

DiscoveryMediaCard::DiscoveryMediaCard(
    const MediaBookSummary &summary, qreal cardWidth, std::function<void()> onOpen, bool dark, QWidget *parent)
    : DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {8, 8, 8, 10}, .radius = 18, .blur = false}, parent)
{
    const DiscoveryColors colors(dark);
    const bool audio = summary.isAudio();
    const Course *course = summary.course();
    const UploadedMediaItem *upload = summary.upload();
    const QString kind = audio ? HomeDiscoveryTexts::audio : HomeDiscoveryTexts::video;
    // A summary has to carry a course or an upload: with no course, the upload is read without a
    // null check. When both are there, the course supplies title and note.
    const QString title = course ? course->title : upload->title;
    const QString note = course ? course->instructorName.value_or(QString()) : upload->topic.value_or(QString());
    setObjectName(u"home-summary-"_s + summary.id());
    DiscoveryParts::setAccessibleText(this, kind + HomeDiscoveryTexts::summaryLabel + title);

    auto *body = new Pressable(std::move(onOpen));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    // The 16 is the glass padding of 8 on both sides. `heightFor` uses the same formula, and the
    // two must stay equal.
    const int pictureWidth = std::max(1, int(std::round(cardWidth - 16)));
    auto *picture = new QWidget(body);
    picture->setFixedSize(pictureWidth, int(std::round(pictureWidth / 1.6)));
    picture->setAttribute(Qt::WA_StyledBackground);
    picture->setStyleSheet(u"background: %1; border-radius: 12px;"_s.arg(
        DiscoveryParts::withAlpha(colors.accent(), 0.12).name(QColor::HexArgb)));
    auto *pictureLayout = new QHBoxLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    QImage decoded;
    const bool hasBytes = upload && upload->thumbnailBytes && !upload->thumbnailBytes->isEmpty();
    if (hasBytes)
        decoded = QImage::fromData(*upload->thumbnailBytes);
    // Bytes that come with the upload win over addresses. If they cannot be decoded the
    // placeholder is shown, and no address is tried.
    if (hasBytes) {
        if (decoded.isNull()) {
            pictureLayout->addWidget(mediaPlaceholder(audio, colors.accent()));
        } else {
            auto *shown = new QLabel(picture);
            shown->setObjectName(u"home-summary-bytes"_s);
            // Scaled to cover the whole picture, then centred so the overflow is cut evenly: in a
            // picture of 160 by 100, a square image becomes 160 by 160 and loses 30 at the top and
            // at the bottom.
            shown->setPixmap(QPixmap::fromImage(
                decoded.scaled(picture->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
            shown->setAlignment(Qt::AlignCenter);
            pictureLayout->addWidget(shown);
        }
    } else {
        auto *image = new ResilientNetworkImage(PictureSourceLoader::shared(), picture);
        image->setCornerRadius(12);
        image->setPlaceholder(mediaPlaceholder(audio, colors.accent()));
        image->setLoadingPlaceholder(mediaPlaceholder(audio, colors.accent()));
        image->setSources(pictureSources(summary));
        pictureLayout->addWidget(image);
    }
    // The play badge over the picture's centre.
    auto *badge = new QWidget(picture);
    badge->setFixedSize(40, 40);
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(u"background: rgba(0, 0, 0, 140); border-radius: 20px;"_s);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(
        new MaterialIcon(audio ? MaterialIcons::headphones : MaterialIcons::playArrow, 22, Qt::white, badge), 0,
        Qt::AlignCenter);
    // The badge is in no layout, so it is placed by hand: in a picture of 160 by 100 it goes to
    // (60, 30). This works before anything is shown because the picture's size was fixed above.
    // Raising it keeps it over the image, which is its sibling.
    badge->move((picture->width() - 40) / 2, (picture->height() - 40) / 2);
    badge->raise();
    column->addWidget(picture, 0, Qt::AlignHCenter);

    auto *kindRow = new QHBoxLayout;
    kindRow->setSpacing(4);
    kindRow->addWidget(
        new MaterialIcon(audio ? MaterialIcons::equalizer : MaterialIcons::videocam, 14, colors.accent(), body));
    kindRow->addWidget(DiscoveryParts::label(body, kind, colors.accent(), 0.8, true, 1), 1);
    column->addLayout(kindRow);
    column->addWidget(DiscoveryParts::label(body, title, colors.text(), 0.95, true, 2));
    if (!note.isEmpty())
        column->addWidget(DiscoveryParts::label(body, note, colors.secondaryText(), 0.8, false, 1));
    column->addWidget(DiscoveryParts::label(
        body, audio ? HomeDiscoveryTexts::listen : HomeDiscoveryTexts::watch, colors.accent(), 0.85, true, 1));
    // Takes the height left over when a card has no note or a short title, so the texts stay close
    // under the picture.
    column->addStretch(1);
    setChild(body);
}
