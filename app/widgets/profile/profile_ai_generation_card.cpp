/*
 * Draws the article generation's state as it is when the constructor runs and sends clicks back to
 * that same object. Choosing a chip sets the article count, and the start button launches the job
 * through the global error handler. Nothing here listens for changes, so a later state shows up
 * once a new card is built from it. The status box is a separate step, added when there is a
 * status or an error to tell.
 */
#include "app/widgets/profile/profile_ai_generation_card.h"

#include "app/controllers/profile/profile_ai_generation.h"
#include "app/controllers/profile/profile_ai_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/profile/profile_card_parts.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ProfileCardParts;

// The generation object is borrowed: it is read directly during construction, and later through
// the guarded pointer alone.
ProfileAiGenerationCard::ProfileAiGenerationCard(ProfileAiGeneration &generation, QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(new MaterialIcon(MaterialIcons::autoAwesome, 22, QColor::fromRgba(kGreen)));
    header->addWidget(text(ProfileAiTexts::cardTitle, 12, true), 1);
    column->addLayout(header);
    column->addWidget(text(ProfileAiTexts::countLabel, 10, false, kGrey));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The click handlers hold this pointer by value. It turns null when the generation object is
    // destroyed, so a click on a card that outlived it does nothing.
    QPointer<ProfileAiGeneration> state = &generation;
    for (const int count : ProfileAiGeneration::kCountChoices) {
        auto *chip = new QPushButton(QString::number(count));
        chip->setObjectName(u"profile-ai-count-%1"_s.arg(count));
        chip->setCheckable(true);
        chip->setChecked(count == generation.articleCount());
        // Locked while the generation is busy, like the start button, so the count can't be
        // changed from here during a job.
        chip->setEnabled(!generation.isBusy());
        chip->setMinimumSize(52, 32);
        chip->setStyleSheet(u"QPushButton { background: #EEF4F0; color: #2F654B; border-radius: 16px; "
                            u"font-weight: bold; border: 1px solid #CFE0D6; }"
                            u"QPushButton:checked { background: #2F654B; color: white; }"_s);
        // The card is the connection's context, so the handler goes away with it; the count is
        // copied because the loop variable ends with each pass.
        connect(chip, &QPushButton::clicked, this, [state, count] {
            if (state)
                state->setArticleCount(count);
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);

    auto *start = new QPushButton;
    start->setObjectName(u"profile-ai-start"_s);
    // The button has no text of its own, and its size hint doesn't take in the layout placed
    // inside it, so the height must be given.
    start->setMinimumHeight(44);
    start->setEnabled(!generation.isBusy());
    start->setStyleSheet(u"QPushButton { background: #2F654B; color: white; border-radius: 12px; font-weight: bold; }"
                         u"QPushButton:disabled { background: #8FB3A0; }"_s);
    auto *startLayout = new QHBoxLayout(start);
    startLayout->setContentsMargins(12, 0, 12, 0);
    // This stretch and the one after the label share the free width, which keeps the icon and the
    // label in the middle.
    startLayout->addStretch();
    // Starting and busy are asked separately. A generation that is busy but no longer starting
    // shows the disabled button with its usual icon and label instead of the ring.
    if (generation.isStarting()) {
        auto *ring = new BusyRing(Qt::white, 2);
        ring->setFixedSize(18, 18);
        startLayout->addWidget(ring);
    } else {
        startLayout->addWidget(new MaterialIcon(MaterialIcons::playArrow, 20, Qt::white));
    }
    startLayout->addWidget(
        text(generation.isStarting() ? ProfileAiTexts::sending : ProfileAiTexts::startButton, 10.5, true, 0xFFFFFFFF));
    startLayout->addStretch();
    // What start() returns goes straight to the error handler's guard, as nothing in this handler
    // waits for a result.
    connect(start, &QPushButton::clicked, this, [state] {
        if (state)
            GlobalErrorHandler::startGuarded(state->start());
    });
    column->addWidget(start);
    // An error alone is enough for the box, for example when a start failed before any status
    // arrived.
    if (generation.status() || generation.errorText())
        column->addWidget(statusBox(generation));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteCard(content, u"profile-ai-card"_s));
}

// Stacks the lines that have something to say: the status word in its colour, the job id, the
// message, the error, the progress and the time of the update. The first line is there in every
// case.
QWidget *ProfileAiGenerationCard::statusBox(ProfileAiGeneration &generation)
{
    auto *box = new QWidget;
    box->setObjectName(u"profile-ai-status"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#profile-ai-status { background: #F6F8FB; border-radius: 12px; }"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    const std::optional<ArticleAiJobStatus> &status = generation.status();
    // The helpers get the optional itself, so they also supply the word and the colour when there
    // is no status and the box was opened by an error.
    auto *word = text(ProfileAiTexts::statusPrefix + ProfileAiGeneration::statusText(status), 10.5, true,
        ProfileAiGeneration::statusColor(status));
    word->setObjectName(u"profile-ai-status-text"_s);
    column->addWidget(word);
    // A missing id and one of spaces are treated alike: both end as an empty string and give no
    // line. The error text below is handled in the same way.
    if (const QString id = generation.jobId().value_or(QString()).trimmed(); !id.isEmpty())
        column->addWidget(text(ProfileAiTexts::jobIdPrefix + id, 9, false, kGrey));
    if (status && status->message && !status->message->trimmed().isEmpty())
        column->addWidget(text(status->message->trimmed(), 9.5));
    if (const QString error = generation.errorText().value_or(QString()).trimmed(); !error.isEmpty()) {
        auto *errorLabel = text(error, 9.5, false, 0xFFD32F2F);
        errorLabel->setObjectName(u"profile-ai-error"_s);
        column->addWidget(errorLabel);
    }
    if (status) {
        if (const std::optional<QString> progress = ProfileAiGeneration::progressLabel(*status))
            column->addWidget(text(*progress, 9.5));
        // A running job gets a bar even without a progress value, and thinBar() then shows it as
        // moving. A job that has stopped keeps its bar if it has a value; without one there is no
        // bar.
        if (status->isRunning() || status->progress)
            column->addWidget(thinBar(status->progress, 0xFF2F654B));
    }
    // Shows the time of day without a date.
    if (const std::optional<QDateTime> &time = generation.statusTime())
        column->addWidget(text(ProfileAiTexts::updatedPrefix + time->toString(u"HH:mm:ss"_s), 9, false, kGrey));
    return box;
}
