/*
 * Shows one video with its title, linked article, platform chips and notices, and redraws whenever
 * the controller reports a change. The constructor builds the parts that last, namely the page
 * frame, the scroll column and the video surface; refresh() then picks what the surface shows and
 * swaps in a new details block made by buildDetails(). Nothing below the surface keeps state of
 * its own: chips and buttons call the controller, whose change callback leads back to refresh().
 * Loading waits for start(), which the first show event calls. Opening an article and deleting the
 * video are coroutines, started through run().
 */
#include "app/screens/media/video_watch_screen.h"

#include "app/controllers/media/watch_layout_rules.h"
#include "app/controllers/media/watch_texts.h"
#include "app/platform/files/desktop_url_opener.h"
#include "app/platform/players/video_player.h"
#include "app/screens/media/watch_page_parts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/media/video_watch_surface.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The style sheets below spell the same green as #2F9E5B, so a new value has to be put there as
// well.
constexpr QRgb kWatchGreen = 0xFF2F9E5B;

// Makes a word-wrapped message box whose look comes wholly from the given style sheet;
// buildDetails() uses it for the notice and the error. The name becomes the object name and is
// read as Latin-1.
QLabel *boxLabel(QWidget *parent, const QString &text, const char *name, const QString &style)
{
    QLabel *label = ScriptTexts::label(parent, text);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// The linked article's card: a white rounded box that opens the article when clicked.
class ArticleCard : public QFrame {
public:
    // May stay empty, in which case a click does nothing.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // A release counts only inside the card, so pressing, dragging off and letting go opens
        // nothing.
        if (onClick && rect().contains(event->position().toPoint()))
            onClick();
    }
};

} // namespace

VideoWatchScreen::VideoWatchScreen(
    VideoWatchController::Dependencies dependencies, VideoWatchOpening opening, Openers openers, QWidget *parent)
    : QWidget(parent)
    , m_controller(std::make_unique<VideoWatchController>(std::move(dependencies), std::move(opening)))
    , m_openers(std::move(openers))
{
    setObjectName(u"video-watch-screen"_s);
    // The frame takes canDelete() once, here. Later changes reach only the remove button and its
    // busy mark, through the two pointers kept below, which refresh() needs from its first call.
    const WatchPageFrame frame = buildWatchPageFrame(this, u"video-watch"_s, WatchTexts::videoTitle,
        QColor(kWatchGreen), m_controller->canDelete(), [this] { run(deleteVideo()); });
    m_delete = frame.bar.remove;
    m_deleting = frame.bar.removing;

    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 16);
    m_column->setSpacing(12);
    // The surface's callbacks hold the plain controller pointer, since the page owns both the
    // controller and, through the widget tree, the surface.
    VideoWatchController *controller = m_controller.get();
    m_surface = new VideoWatchSurface(PictureSourceLoader::shared(),
        VideoWatchSurface::Events {
            .seekBy = [controller](std::chrono::milliseconds offset) { controller->seekNativeVideo(offset); },
            .seekTo =
                [controller](std::chrono::milliseconds position) {
                    // There is a native player only while a native video is in use; without one
                    // the seek is dropped.
                    if (const auto &player = controller->nativeController())
                        player->seek(position);
                },
            .toggle = [controller] { controller->toggleNativeVideoPlayback(); },
        },
        content);
    const VideoWatchOpening &given = m_controller->opening();
    // The backdrop is set once from the opening data and is not touched by refresh(). The picture
    // address is worked out from both the thumbnail and the YouTube address.
    m_surface->setBackdrop(given.thumbnailBytes,
        watchLayout::effectiveThumbnailUrl(m_controller->resolver(), given.thumbnailUrl, given.youtubeUrl));
    m_column->addWidget(m_surface);
    // The stretch takes up spare height at the bottom, so the surface and details stay at the top.
    // The details later go between the two, at index 1.
    m_column->addStretch();
    frame.scroll->setWidget(content);

    // The first drawing is made by hand, because the controller is not started until the page is
    // shown. It has to come after the surface and column exist, as refresh() uses both.
    m_controller->setOnChanged([this] { refresh(); });
    refresh();
}

VideoWatchScreen::~VideoWatchScreen()
{
    // Runs before the members are destroyed, and the child widgets go later still with the QWidget
    // base, so the controller is disposed while the surface and details still exist.
    m_controller->dispose();
}

void VideoWatchScreen::start()
{
    // Show events come each time the page is shown again, and start() can also be called from
    // outside; the flag lets the controller start only once.
    if (m_started)
        return;
    m_started = true;
    m_controller->start();
}

void VideoWatchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

// Click handlers cannot await, so they hand their task over here, where the global error handler
// starts it and guards it.
void VideoWatchScreen::run(QCoro::Task<> task)
{
    GlobalErrorHandler::startGuarded(std::move(task));
}

void VideoWatchScreen::refresh()
{
    VideoWatchController &state = *m_controller;
    // The order decides when several states hold: loading hides any player, and a web view wins
    // over a native player. Idle is left for when there is none of these.
    if (state.isLoading())
        m_surface->showLoading();
    else if (WebView *web = state.webController())
        m_surface->showWeb(web->widget(), state.isPlayerReady());
    else if (state.nativeController())
        m_surface->showNative(state.nativeController());
    else
        m_surface->showIdle();
    showWatchDeleting(m_delete, m_deleting, state.isDeleting());
    QWidget *details = buildDetails();
    if (m_details) {
        // replaceWidget() hands back the old layout item, which the caller owns; deleting it does
        // not delete the widget it held, so the old details are dealt with separately.
        delete m_column->replaceWidget(m_details, details);
        // Hidden at once, deleted later: the change may come from a click on one of its own chips.
        m_details->hide();
        m_details->deleteLater();
    } else {
        // Index 1 is the place right after the surface and before the stretch.
        m_column->insertWidget(1, details);
    }
    m_details = details;
    ScriptTexts::refresh(details);
}

QWidget *VideoWatchScreen::buildDetails()
{
    const VideoWatchController &state = *m_controller;
    const VideoWatchOpening &given = state.opening();
    auto *details = new QWidget;
    details->setObjectName(u"video-watch-details"_s);
    // Asked of the page itself, as the new details widget has no parent yet.
    const bool dark = isDarkWatchPage(this);
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(16, 4, 16, 0);
    column->setSpacing(10);

    if (given.allowPlatformOverride) {
        auto *chips = new QWidget(details);
        auto *row = new FlowLayout(8, chips);
        for (const QString &platform : {VideoSourceResolver::youtube, VideoSourceResolver::tencent}) {
            auto *chip = new QPushButton(chips);
            chip->setObjectName(u"video-watch-chip-"_s + platform.toLower());
            chip->setText(platform);
            const bool selected = state.activePlatform() == platform;
            chip->setCheckable(true);
            chip->setChecked(selected);
            // A platform that cannot be selected keeps its chip but is disabled. Only the
            // unselected styles fade when disabled, so the chosen chip looks the same either way.
            chip->setEnabled(state.canSelectPlatform(platform));
            chip->setStyleSheet(selected
                    ? u"QPushButton { background: #2F9E5B; color: white; border-radius: 14px; padding: 5px 14px; }"_s
                    : dark ? u"QPushButton { background: rgba(255,255,255,0.10); color: #E3F2E9; border-radius: 14px; "
                             "padding: 5px 14px; } QPushButton:disabled { color: rgba(227,242,233,0.35); }"_s
                           : u"QPushButton { background: rgba(0,0,0,0.06); color: #1F3B2C; border-radius: 14px; "
                             "padding: 5px 14px; } QPushButton:disabled { color: rgba(31,59,44,0.35); }"_s);
            connect(chip, &QPushButton::clicked, this, [this, platform] { m_controller->selectPlatform(platform); });
            row->addWidget(chip);
        }
        column->addWidget(chips);
    }

    QLabel *title = ScriptTexts::label(details, given.title, 1.4, true);
    title->setObjectName(u"video-watch-video-title"_s);
    title->setWordWrap(true);
    column->addWidget(title);
    QLabel *meta = ScriptTexts::label(details, given.subtitle, 0.85);
    meta->setObjectName(u"video-watch-meta"_s);
    meta->setWordWrap(true);
    column->addWidget(meta);
    if (const QString intro = given.introduction.value_or(QString()).trimmed(); !intro.isEmpty()) {
        QLabel *label = ScriptTexts::label(details, intro);
        label->setObjectName(u"video-watch-introduction"_s);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    // An id of blanks alone counts as none: "  " trims to empty and no card is built.
    if (!given.articleId.value_or(QString()).trimmed().isEmpty())
        column->addWidget(buildArticleCard());
    // Needs both the platform choice and a non-blank active address. Since the details are rebuilt
    // on each change, the button comes and goes with that address.
    if (given.allowPlatformOverride && !state.activeUrl().value_or(QString()).trimmed().isEmpty()) {
        auto *open = new QPushButton(details);
        open->setObjectName(u"video-watch-open-platform"_s);
        open->setIcon(AuthIcons::glyphIcon(MaterialIcons::openInNew, QColor(kWatchGreen), 18));
        ScriptTexts::setText(open, WatchTexts::openOnPlatform);
        open->setStyleSheet(u"QPushButton { border: 1px solid #2F9E5B; color: #2F9E5B; border-radius: 10px; "
                            "padding: 6px 14px; background: transparent; }"_s);
        connect(open, &QPushButton::clicked, this, [this] { openExternally(); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }

    auto *brand = new QWidget(details);
    brand->setObjectName(u"video-watch-brand"_s);
    auto *brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    auto *avatar = new QLabel(u"Z"_s, brand);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(u"background: #2F9E5B; color: white; border-radius: 18px; font-weight: bold;"_s);
    brandRow->addWidget(avatar);
    auto *brandTexts = new QVBoxLayout;
    brandTexts->setSpacing(0);
    brandTexts->addWidget(ScriptTexts::label(brand, WatchTexts::brand, 1.0, true));
    QLabel *hint = ScriptTexts::label(brand, watchLayout::platformPolicyHint(state.countryCode()), 0.8);
    hint->setObjectName(u"video-watch-policy-hint"_s);
    brandTexts->addWidget(hint);
    brandRow->addLayout(brandTexts, 1);
    column->addWidget(brand);

    // The badges are filtered by the active platform, so picking another chip can change which
    // ones show; with none left, no empty row is added.
    if (const QStringList badges = watchLayout::visibleVideoBadges(given.badges, state.activePlatform());
        !badges.isEmpty())
        column->addWidget(buildWatchBadges(details, u"video-watch"_s, badges, dark));
    if (state.platformNotice())
        column->addWidget(boxLabel(details, *state.platformNotice(), "video-watch-notice",
            u"background: #FFF3E0; color: #E65100; border: 1px solid #FFB74D; border-radius: 12px; padding: 10px;"_s));
    if (state.playerError())
        column->addWidget(boxLabel(details,
            watchLayout::platformErrorMessage(state.activePlatform(), state.countryCode(), state.playerError()),
            "video-watch-error",
            u"background: #FFEBEE; color: #C62828; border: 1px solid #EF9A9A; border-radius: 12px; padding: 10px;"_s));
    // The event trail is shown only on pages that allow a platform choice, one event per line in
    // the system's fixed-width font.
    if (given.allowPlatformOverride && !state.debugEvents().isEmpty()) {
        auto *trail = new QLabel(state.debugEvents().join(u'\n'), details);
        trail->setObjectName(u"video-watch-trail"_s);
        trail->setWordWrap(true);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(8);
        trail->setFont(mono);
        trail->setStyleSheet(u"background: rgba(0,0,0,0.05); border-radius: 10px; padding: 8px;"_s);
        column->addWidget(trail);
    }
    return details;
}

QWidget *VideoWatchScreen::buildArticleCard()
{
    const VideoWatchOpening &given = m_controller->opening();
    auto *card = new ArticleCard;
    card->setObjectName(u"video-watch-article"_s);
    card->setCursor(Qt::PointingHandCursor);
    // The selectors name the card's own object name, so the two must change together. The card
    // stays white on a dark page too, which is why its labels get a fixed dark colour.
    card->setStyleSheet(u"#video-watch-article { background: white; border-radius: 16px; }"
                        "#video-watch-article QLabel { color: #1F2A24; }"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    auto *thumb = new ResilientNetworkImage(PictureSourceLoader::shared(), card);
    thumb->setFixedSize(88, 88);
    thumb->setCornerRadius(12);
    thumb->setFit(PictureFit::Cover);
    auto *stub = new QLabel;
    stub->setAlignment(Qt::AlignCenter);
    stub->setStyleSheet(u"background: #E0E0E0; border-radius: 12px;"_s);
    stub->setPixmap(AuthIcons::glyphIcon(MaterialIcons::article, QColor(0xFF757575), 32).pixmap(32, 32));
    thumb->setPlaceholder(stub);
    // With no usable address no source is set, leaving the grey article icon as the picture's
    // placeholder.
    if (const std::optional<QString> url = m_controller->resolver().normalizeAssetUrl(given.articleThumbnailUrl))
        thumb->setSources({*url});
    row->addWidget(thumb);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(ScriptTexts::label(card, WatchTexts::linkedArticle, 0.8));
    const QString articleTitle = given.articleTitle.value_or(QString()).trimmed();
    // A missing or blank article title falls back to the general "read article" text, so the card
    // always has a heading.
    QLabel *titleLabel
        = ScriptTexts::label(card, articleTitle.isEmpty() ? WatchTexts::readArticle : articleTitle, 1.0, true);
    titleLabel->setObjectName(u"video-watch-article-title"_s);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (const QString summary = given.articleSummary.value_or(QString()).trimmed(); !summary.isEmpty()) {
        QLabel *summaryLabel = ScriptTexts::label(card, summary, 0.85);
        summaryLabel->setWordWrap(true);
        // Caps the summary at three lines of its own font: with a line spacing of 17 pixels the
        // label is at most 51 high, and longer text is cut off.
        summaryLabel->setMaximumHeight(summaryLabel->fontMetrics().lineSpacing() * 3);
        texts->addWidget(summaryLabel);
    }
    texts->addWidget(ScriptTexts::label(card, WatchTexts::openArticle, 0.85, true));
    row->addLayout(texts, 1);
    const QString articleId = given.articleId.value_or(QString()).trimmed();
    // Keeps its own copy of the trimmed id, so the click does not read the opening data again.
    // Without an article opener the card still shows but does nothing.
    card->onClick = [this, articleId] {
        if (m_openers.openArticle && !articleId.isEmpty())
            run(m_openers.openArticle(this, articleId));
    };
    return card;
}

// Opens the controller's external target outside the page, or tells the user there is no link. An
// opener given with the page takes the place of the desktop one; whether it opened is only logged.
void VideoWatchScreen::openExternally()
{
    const std::optional<QUrl> target = m_controller->externalTarget();
    if (!target) {
        showInfoSnackBar(this, WatchTexts::noLink);
        return;
    }
    // Static so that the reference below stays valid and later calls share the one opener.
    static DesktopUrlOpener desktop;
    UrlOpener &opener = m_openers.urlOpener ? *m_openers.urlOpener : desktop;
    const bool opened = opener.open(*target);
    qDebug().noquote() << "[VideoWatch] open on platform:" << (opened ? "opened" : "refused");
}

// Passes the page, the confirmation and the controller's delete step to the shared delete flow.
// The lambda is no coroutine itself: it only returns the task of handleDelete(), so its capture is
// not needed once that call returns. Nothing after the await reads a member, so this body does not
// rely on the page still being there when the flow ends.
QCoro::Task<> VideoWatchScreen::deleteVideo()
{
    VideoWatchController *controller = m_controller.get();
    QCoro::Task<> deleting = deleteWatchedAndClose(this, m_openers.confirm,
        [controller](WatchDeleteFlow::Confirm confirm) { return controller->handleDelete(std::move(confirm)); });
    co_await std::move(deleting);
}
