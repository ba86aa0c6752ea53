/*
 * Builds the day's pick as a glass card: a top line with an icon and a badge, then the cover
 * beside the title, author, reason and read button. Whether a usable reason came in is decided
 * once and drives both the badge and the sentence shown. The body itself is a plain widget; the
 * cover and the button run `onOpen`, while the author area hands the name to `onAuthor`.
 */
#include "app/widgets/home/discovery_daily_card.h"

#include "app/services/home/discovery_shelf_layout.h"
#include "app/services/home/home_discovery_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DiscoveryDailyCard::DiscoveryDailyCard(Clock &clock, BookModel book, const QDateTime &selectionTime,
    std::optional<QString> reason, std::function<void()> onOpen, std::function<void(QString)> onAuthor, bool dark,
    QWidget *parent)
    : DiscoveryGlass(nullptr,
        DiscoveryGlassOptions {.padding = {16, 14, 16, 16},
            .radius = 24,
            .blur = true,
            .tint = QColor::fromRgba(dark ? 0xFF315B47 : 0xFFD4EADA)},
        parent)
{
    const DiscoveryColors colors(dark);
    setObjectName(u"home-daily-card"_s);
    // A missing, empty or blank reason counts as none; the card then shows the day badge and the
    // fixed sentence. Both must follow this one flag, or the AI badge could stand over the fixed
    // sentence.
    const bool hasReason = reason && !reason->trimmed().isEmpty();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    QLabel *line
        = DiscoveryParts::label(body, DiscoveryShelfLayout::dailyPickLine(selectionTime), colors.accent(), 0.9, true);
    line->setObjectName(u"home-daily-line"_s);
    top->addWidget(line, 1);
    top->addWidget(new MaterialIcon(MaterialIcons::autoAwesome, 16, colors.accent(), body));
    QLabel *badge = DiscoveryParts::label(
        body, hasReason ? HomeDiscoveryTexts::aiPick : HomeDiscoveryTexts::dayPick, colors.accent(), 0.85, true);
    badge->setObjectName(u"home-daily-badge"_s);
    // The badge stays on one line; the day's line beside it has the stretch and takes the width
    // that is left.
    badge->setWordWrap(false);
    top->addWidget(badge);
    column->addLayout(top);

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *cover = new BookThumbnail(book, QSize(92, 132), clock, BookThumbnailOptions {}, body);
    cover->setOnTap(onOpen);
    row->addWidget(cover, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(DiscoveryParts::label(body, book.title, colors.text(), 1.15, true, 2));
    // The trimmed name goes to the callback, while the label shows the author as stored. A blank
    // author adds neither the label nor the pressable area.
    const QString author = book.author.value_or(QString()).trimmed();
    if (!author.isEmpty()) {
        // An empty `onAuthor` is passed on as an empty function. Wrapped in the lambda it would
        // look set, and a tap would then throw `std::bad_function_call`.
        auto *authorArea = new Pressable(
            onAuthor ? std::function<void()>([onAuthor, author] { onAuthor(author); }) : std::function<void()>(), body);
        authorArea->setObjectName(u"home-daily-author"_s);
        auto *authorLayout = new QVBoxLayout(authorArea);
        authorLayout->setContentsMargins(0, 0, 0, 0);
        authorLayout->addWidget(DiscoveryParts::label(authorArea, *book.author, colors.accent(), 0.9, false, 1));
        texts->addWidget(authorArea);
    }
    // The height is capped at three lines, so a long reason cannot stretch the card.
    QLabel *why = DiscoveryParts::label(
        body, hasReason ? *reason : HomeDiscoveryTexts::dailyFallback, colors.secondaryText(), 0.9, false, 3);
    why->setObjectName(u"home-daily-reason"_s);
    texts->addWidget(why);
    auto *read = new QPushButton(body);
    read->setObjectName(u"home-daily-read"_s);
    read->setCursor(Qt::PointingHandCursor);
    ScriptTexts::setText(read, HomeDiscoveryTexts::read);
    read->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
        " padding: 8px 18px; font-weight: 600; }"_s.arg(colors.accent().name(), colors.onAccent().name()));
    // Calling an empty `std::function` throws, hence the check. With `this` as context the
    // connection ends together with the card.
    connect(read, &QPushButton::clicked, this, [onOpen] {
        if (onOpen)
            onOpen();
    });
    texts->addWidget(read, 0, Qt::AlignLeading);
    // Takes up spare height, so the texts stay together at the top beside the cover.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    column->addLayout(row);
    setChild(body);
}
