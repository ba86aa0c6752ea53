#include "app/widgets/ai_hub/ai_hub_timeline.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/models/segments/text_style.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/ai_chat_bubble.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TextStyle textStyleOf(double size, int weight, const QColor &colour)
{
    TextStyle made;
    made.fontSize = size;
    made.fontWeight = weight;
    made.color = colour;
    return made;
}

QWidget *row(QWidget *left, QWidget *right)
{
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    if (left)
        line->addWidget(left);
    line->addStretch(1);
    if (right)
        line->addWidget(right);
    return holder;
}

} // namespace

AiHubTimeline::AiHubTimeline(AiHubController &controller, PictureSourceLoader *pictures, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_pictures(pictures)
{
    setObjectName(u"ai-chat-timeline"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    connect(&m_controller, &AiHubController::changed, this, &AiHubTimeline::rebuild);
    rebuild();
}

bool AiHubTimeline::isArabicScript(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF)
            || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

QString AiHubTimeline::formatTextForCopy(const QWidget *context, const QString &text, bool transform)
{
    if (!transform || text.isEmpty())
        return text;
    return ZazeTextTransformer::transform(context, text);
}

void AiHubTimeline::copyText(const QString &text, bool transform, const QString &message)
{
    QGuiApplication::clipboard()->setText(formatTextForCopy(this, text, transform));
    showInfoSnackBar(this, message);
}

void AiHubTimeline::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_column->addWidget(buildWelcome());
    const QList<AiChatTurn> turns = m_controller.chatTurns();
    const QDateTime now = QDateTime::currentDateTime();
    QString lastDay;
    for (int k = 0; k < turns.size(); ++k) {
        // Voice notes are the voice notes panel's.
        if (turns[k].voiceNote)
            continue;
        auto *holder = new QWidget;
        holder->setObjectName(u"ai-chat-turn-"_s + turns[k].id);
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        const QString day = AiHubController::chatDate(turns[k].createdAt, now);
        if (k == 0 || day != lastDay) {
            auto *label = new AiChatDateLabel(day);
            label->setObjectName(u"ai-chat-day"_s);
            label->setProperty("day", day);
            column->addWidget(label);
        }
        lastDay = day;
        column->addWidget(buildTurn(turns[k]));
        m_column->addWidget(holder);
    }
}

QWidget *AiHubTimeline::buildWelcome()
{
    auto *welcome = new QWidget;
    welcome->setObjectName(u"ai-chat-welcome"_s);
    auto *column = new QVBoxLayout(welcome);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AiChatDateLabel(AiHubTexts::welcomeLabel));
    auto *byline = new QHBoxLayout;
    byline->addWidget(new AiChatAvatar(24));
    byline->addWidget(new ZazeText(AiHubTexts::welcomeByline, textStyleOf(12, 400, AiChatColors::mutedText)), 1);
    column->addLayout(byline);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(new ZazeText(AiHubTexts::welcomeTitle, textStyleOf(20, 800, AiChatColors::darkText)));
    inner->addWidget(new ZazeText(AiHubTexts::welcomeText, textStyleOf(14, 400, AiChatColors::darkText)));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    QPointer<AiHubController> hub = &m_controller;
    const QList<std::tuple<QString, char16_t, QString>> choices {
        {AiHubTexts::welcomeArticle, MaterialIcons::editNote, u"article"_s},
        {AiHubTexts::welcomeTranslate, AiHubIcons::translate, u"translate"_s},
        {AiHubTexts::welcomeImage, AiHubIcons::palette, u"image"_s}};
    for (const auto &[label, icon, key] : choices) {
        const QString mode = key;
        auto *chip = new AiChatActionChip(label, icon, [hub, mode] {
            if (hub)
                hub->chooseChatMode(mode);
        }, false);
        chip->setObjectName(u"ai-chat-welcome-"_s + key);
        flow->addWidget(chip);
    }
    inner->addWidget(chips);
    column->addWidget(new AiChatBubble(content, false));
    return welcome;
}

QWidget *AiHubTimeline::selectableText(const QString &text, bool transform)
{
    const QString shown = transform ? ZazeTextTransformer::transform(this, text) : text;
    auto *label = new QLabel(shown);
    label->setObjectName(u"ai-chat-output"_s);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (isArabicScript(shown)) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont font = label->font();
        font.setFamilies({AppFonts::zaze});
        label->setFont(font);
    }
    return label;
}

QWidget *AiHubTimeline::buildTurn(const AiChatTurn &turn)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const bool pending = m_controller.state().pendingTurn && m_controller.state().pendingTurn->id == turn.id;
    const std::optional<AiAssistantTextJob> &job = turn.job;
    const std::optional<QString> answer = job && job->resultText ? job->resultText : turn.reply;

    if (turn.prompt) {
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        if (!turn.images.isEmpty()) {
            auto *thumbs = new QWidget;
            auto *flow = new FlowLayout(4, thumbs);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QByteArray &bytes : turn.images) {
                auto *thumb = new QLabel;
                thumb->setFixedSize(56, 56);
                QPixmap picture;
                picture.loadFromData(bytes);
                if (!picture.isNull())
                    thumb->setPixmap(
                        picture.scaled(56, 56, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 56, 56));
                flow->addWidget(thumb);
            }
            inner->addWidget(thumbs);
        }
        inner->addWidget(selectableText(*turn.prompt, false));
        auto *footer = new QWidget;
        auto *footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(0, 0, 0, 0);
        footerRow->addStretch(1);
        auto *time = new ZazeText(AiHubController::chatTime(turn.createdAt), textStyleOf(11, 400, AiChatColors::mutedText));
        time->setPreferredDirection(Qt::LeftToRight);
        footerRow->addWidget(time);
        footerRow->addWidget(new MaterialIcon(pending ? MaterialIcons::schedule : MaterialIcons::check, 13,
            AiChatColors::mutedText));
        column->addWidget(new AiChatBubble(content, true, footer));
    }

    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    const QString title = job ? AiHubController::assistantJobShortLabel(*job)
        : turn.kind == u"voice"_s  ? AiHubTexts::turnTitleVoice
        : turn.kind == u"script"_s ? AiHubTexts::turnTitleScript
                                   : AiHubTexts::headerTitle;
    auto *head = new QHBoxLayout;
    head->addWidget(new MaterialIcon(MaterialIcons::autoAwesome, 16, AiChatColors::accent));
    head->addWidget(new ZazeText(title, textStyleOf(13, 700, AiChatColors::accent)), 1);
    QPointer<AiHubController> hub = &m_controller;
    if (job) {
        auto *menuButton = new QToolButton;
        menuButton->setObjectName(u"ai-chat-turn-menu"_s);
        menuButton->setToolTip(AiHubTexts::turnActions);
        menuButton->setIcon(materialIconImage(MaterialIcons::moreVert, 18, AiChatColors::mutedText));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton);
        const AiAssistantTextJob chosen = *job;
        QAction *refresh = menu->addAction(ZazeTextTransformer::transform(this, AiHubTexts::turnRefresh));
        refresh->setObjectName(u"refresh"_s);
        connect(refresh, &QAction::triggered, this, [hub, chosen] {
            if (!hub)
                return;
            hub->selectAssistantJob(chosen);
            GlobalErrorHandler::startGuarded(hub->refreshTranslationJobs(false));
        });
        if (job->status.toLower() != u"processing"_s) {
            QAction *remove = menu->addAction(ZazeTextTransformer::transform(this, AiHubTexts::turnDelete));
            remove->setObjectName(u"delete"_s);
            connect(remove, &QAction::triggered, this, [hub, chosen] {
                if (hub)
                    GlobalErrorHandler::startGuarded(hub->deleteAssistantJob(chosen));
            });
        }
        menuButton->setMenu(menu);
        head->addWidget(menuButton);
    }
    inner->addLayout(head);
    if (turn.kind == u"voice"_s && answer) {
        auto *use = new QPushButton(ZazeTextTransformer::transform(this, AiHubTexts::useInInput));
        use->setObjectName(u"voice-use-"_s + turn.id);
        use->setIcon(materialIconImage(MaterialIcons::editNote, 16, AiChatColors::accent));
        use->setFlat(true);
        use->setEnabled(m_controller.voiceIsIdle());
        const QString text = *answer;
        connect(use, &QPushButton::clicked, this, [hub, text] {
            if (hub)
                hub->appendVoiceToDraft(text);
        });
        inner->addWidget(use, 0, Qt::AlignRight);
    }
    inner->addWidget(buildAssistantBody(turn, answer));

    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    auto *time = new ZazeText(AiHubController::chatTime(job && job->completedAtUtc ? job->completedAtUtc : turn.createdAt),
        textStyleOf(11, 400, AiChatColors::mutedText));
    time->setPreferredDirection(Qt::LeftToRight);
    footerRow->addWidget(time);
    footerRow->addStretch(1);
    if ((job ? job->isCompleted() : false) || turn.reply) {
        if (!job || !job->isImage()) {
            auto *copy = new QToolButton;
            copy->setObjectName(u"ai-chat-copy-"_s + turn.id);
            copy->setToolTip(AiHubTexts::copy);
            copy->setIcon(materialIconImage(MaterialIcons::contentCopy, 16, AiChatColors::mutedText));
            copy->setAutoRaise(true);
            copy->setEnabled(answer.has_value());
            const QString text = answer.value_or(QString());
            const bool transform = turn.kind != u"script"_s;
            QPointer<AiHubTimeline> self = this;
            connect(copy, &QToolButton::clicked, this, [self, text, transform] {
                if (self)
                    self->copyText(text, transform, AiHubTexts::textCopied);
            });
            footerRow->addWidget(copy);
        }
    }
    column->addWidget(new AiChatBubble(content, false, footer));
    return holder;
}

QWidget *AiHubTimeline::buildAssistantBody(const AiChatTurn &turn, const std::optional<QString> &answer)
{
    const bool pending = m_controller.state().pendingTurn && m_controller.state().pendingTurn->id == turn.id;
    const std::optional<AiAssistantTextJob> &job = turn.job;
    if (pending || (job && job->isRunning())) {
        auto *body = new QWidget;
        body->setObjectName(u"ai-chat-progress-body"_s);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ZazeText(pending ? AiHubTexts::headerSending
                                               : AiHubController::describeAssistantJobStatus(*job),
            textStyleOf(14, 600, AiChatColors::darkText)));
        auto *bar = new QProgressBar;
        bar->setObjectName(u"ai-chat-turn-progress"_s);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        if (pending) {
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, 1000);
            bar->setValue(int(AiHubController::assistantJobProgress(*job) * 1000 + 0.5));
        }
        column->addWidget(bar);
        column->addWidget(new ZazeText(pending ? AiHubTexts::pendingLine
                                               : job->currentStep + u"\n"_s + AiHubTexts::answerHere,
            textStyleOf(12, 400, AiChatColors::mutedText)));
        return body;
    }
    if (job && job->isFailed()) {
        auto *error = new ZazeText(job->error.value_or(AiHubTexts::jobFailedText), textStyleOf(13, 500, QColor(0xFF8B1E1E)));
        error->setObjectName(u"ai-chat-error-banner"_s);
        return error;
    }
    if (job && job->isImage() && job->isCompleted())
        return buildImage(*job);
    if (answer && !answer->isEmpty())
        return selectableText(*answer, turn.kind != u"script"_s);
    auto *plain = new ZazeText(job ? AiHubController::describeAssistantJobStatus(*job) : AiHubTexts::answerPreparing,
        textStyleOf(14, 400, AiChatColors::darkText));
    plain->setObjectName(u"ai-chat-plain-body"_s);
    return plain;
}

QWidget *AiHubTimeline::buildImage(const AiAssistantTextJob &job)
{
    const QString url = job.imageUrl && !job.imageUrl->isEmpty() ? *job.imageUrl : job.resultText.value_or(QString());
    if (url.isEmpty())
        return new ZazeText(AiHubTexts::imageNoLink, textStyleOf(13, 400, AiChatColors::darkText));
    auto *body = new QWidget;
    body->setObjectName(u"ai-chat-image"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ZazeText(AiHubTexts::imageTitle, textStyleOf(14, 700, AiChatColors::darkText)));
    // Only https pictures are fetched, without the user's credentials.
    const QUrl address(url);
    if (m_pictures && address.scheme() == u"https"_s) {
        auto *picture = new ResilientNetworkImage(*m_pictures);
        picture->setMinimumHeight(180);
        picture->setSources({url});
        column->addWidget(picture);
    } else {
        column->addWidget(new ZazeText(AiHubTexts::imageLoadFailed, textStyleOf(13, 400, AiChatColors::mutedText)));
    }
    const bool saving = m_controller.state().savingImage;
    auto *save = new QPushButton(ZazeTextTransformer::transform(this, saving ? AiHubTexts::saving
                                                                             : AiHubTexts::saveToDownloads));
    save->setObjectName(u"ai-chat-image-save"_s);
    save->setIcon(materialIconImage(AiHubIcons::download, 16, AiChatColors::accent));
    save->setFlat(true);
    save->setEnabled(!saving);
    QPointer<AiHubController> hub = &m_controller;
    connect(save, &QPushButton::clicked, this, [hub, url] {
        if (hub)
            GlobalErrorHandler::startGuarded(hub->saveGeneratedImage(url));
    });
    auto *link = new QPushButton(ZazeTextTransformer::transform(this, AiHubTexts::copyLink));
    link->setObjectName(u"ai-chat-image-link"_s);
    link->setIcon(materialIconImage(MaterialIcons::link, 16, AiChatColors::accent));
    link->setFlat(true);
    QPointer<AiHubTimeline> self = this;
    connect(link, &QPushButton::clicked, this, [self, url] {
        if (self)
            self->copyText(url, false, AiHubTexts::linkCopied);
    });
    column->addWidget(row(save, link));
    return body;
}
