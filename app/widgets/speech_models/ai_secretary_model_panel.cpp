/*
 * Builds a card of labels, a progress bar and two buttons once, then changes those same widgets in
 * place whenever the service reports a change. Control runs in a loop: a button starts a service
 * task, the service emits changed, refresh() turns the service's facts into a state value, and
 * show() writes that value into the widgets. The service is held by a QPointer and tested before
 * each use, so the card can exist without one or outlive it. The widgets must all be built before
 * the first show(), which uses them without null checks.
 */
#include "app/widgets/speech_models/ai_secretary_model_panel.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/speech_models/ai_secretary_model_panel_texts.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace texts = AiSecretaryModelPanelTexts;

namespace {

// The object name lets a label be found from outside, as no accessor returns it. The label has no
// parent yet; the layout it is added to gives it one.
ZazeText *cardText(const QString &text, const TextStyle &style, const QString &objectName)
{
    auto *label = new ZazeText(text, style);
    label->setObjectName(objectName);
    return label;
}

// An absent text hides the label but leaves its old wording in place; that is harmless, because
// the label is shown again only together with a new text.
void showOptional(ZazeText *label, const std::optional<QString> &text)
{
    label->setVisible(text.has_value());
    if (text)
        label->setText(*text);
}

} // namespace

AiSecretaryModelPanel::AiSecretaryModelPanel(AiSecretaryModelService *service, QWidget *parent)
    : DiscoveryGlass(nullptr, {.padding = {20, 18, 20, 18}, .radius = 24, .blur = true}, parent)
    , m_service(service)
{
    setObjectName(u"aiSecretaryModelPanel"_s);
    // The colour in these light-theme styles is provisional: applyInk() replaces it on each
    // show().
    const AppTheme::TextStyles &styles = AppTheme::light().text;
    // Holds the whole card. Widgets created below without a parent are adopted by it, or by the
    // button they sit in, through the layouts.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(
        new MaterialIcon(MaterialIcons::fileDownload, 28, palette().color(QPalette::WindowText)), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(cardText(texts::title, styles.titleMedium, u"aiSecretaryModelTitle"_s));
    m_status = cardText({}, styles.bodySmall, u"aiSecretaryModelStatus"_s);
    titles->addWidget(m_status);
    header->addLayout(titles, 1);
    column->addLayout(header);

    column->addWidget(cardText(texts::headline, styles.titleLarge, u"aiSecretaryModelHeadline"_s));
    m_explanation = cardText({}, styles.bodyMedium, u"aiSecretaryModelExplanation"_s);
    column->addWidget(m_explanation);
    m_updateAvailable = cardText(texts::updateAvailable, styles.labelLarge, u"aiSecretaryModelUpdateAvailable"_s);
    column->addWidget(m_updateAvailable);
    m_fileSize = cardText({}, styles.bodySmall, u"aiSecretaryModelFileSize"_s);
    column->addWidget(m_fileSize);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"aiSecretaryModelProgress"_s);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    column->addWidget(m_progress);

    // The main button's face is a row of its own, with a stretch at both ends to keep the icon and
    // label centred. The label is kept in a member because its wording changes with the state.
    auto *mainRow = new QWidget;
    auto *mainLayout = new QHBoxLayout(mainRow);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(8);
    mainLayout->addStretch();
    mainLayout->addWidget(new MaterialIcon(MaterialIcons::fileDownload, 20, Qt::white));
    m_mainLabel = new ZazeText;
    m_mainLabel->setObjectName(u"aiSecretaryModelMainLabel"_s);
    mainLayout->addWidget(m_mainLabel);
    mainLayout->addStretch();
    m_main = new GradientButton(nullptr, mainRow, 52);
    m_main->setObjectName(u"aiSecretaryModelMainButton"_s);
    column->addWidget(m_main);

    m_note = cardText({}, styles.bodySmall, u"aiSecretaryModelNote"_s);
    column->addWidget(m_note);
    m_incompatible = cardText({}, styles.bodySmall, u"aiSecretaryModelIncompatible"_s);
    column->addWidget(m_incompatible);
    m_error = cardText({}, styles.bodySmall, u"aiSecretaryModelError"_s);
    column->addWidget(m_error);

    m_check = new QToolButton;
    m_check->setObjectName(u"aiSecretaryModelCheckButton"_s);
    m_check->setAutoRaise(true);
    // The icon and label are laid out inside the tool button, which has no text or icon of its
    // own. QToolButton's size hint ignores such a layout, so the row's hint is set as the minimum
    // size; without it the row could be clipped.
    auto *checkRow = new QHBoxLayout(m_check);
    checkRow->setContentsMargins(8, 6, 8, 6);
    checkRow->setSpacing(6);
    checkRow->addWidget(new MaterialIcon(MaterialIcons::refresh, 18, palette().color(QPalette::WindowText)));
    checkRow->addWidget(cardText(texts::checkForUpdates, styles.labelLarge, u"aiSecretaryModelCheckLabel"_s));
    m_check->setMinimumSize(checkRow->sizeHint());
    connect(m_check, &QToolButton::clicked, this, [this] {
        if (m_service)
            GlobalErrorHandler::startGuarded(m_service->checkForUpdates());
    });
    column->addWidget(m_check, 0, Qt::AlignLeft);
    setChild(content);

    // Connects first and then draws once by hand, since changed only tells of later changes. With
    // a null service the texts stay blank until a caller uses show().
    if (m_service) {
        connect(m_service, &AiSecretaryModelService::changed, this, [this] { refresh(); });
        refresh();
        // The reader may have signed in since a check asked for it (the one at start, say): it runs again.
        if (m_service->checkNeededSignIn() && !m_service->busy())
            GlobalErrorHandler::startGuarded(m_service->checkForUpdates());
    }
}

void AiSecretaryModelPanel::refresh()
{
    if (m_service)
        show(AiSecretaryModelPanelState::from(AiSecretaryModelPanelState::factsOf(*m_service)));
}

// Recolours the labels found below this card in the widget tree, so a label added to the card
// later needs no extra code here. A label without a base style is left alone.
void AiSecretaryModelPanel::applyInk()
{
    // Glass follows dark mode, so its texts do too; read when drawn, as the card may be placed after it is made.
    const QColor ink = DiscoveryColors::of(this).text();
    for (ZazeText *label : findChildren<ZazeText *>()) {
        if (label == m_mainLabel)
            continue; // the gradient button colours its own label
        // This is a copy, so the new colour takes effect only through setBaseStyle(). Comparing
        // first avoids restyling labels that already have the right ink.
        std::optional<TextStyle> style = label->baseStyle();
        if (style && style->color != ink) {
            style->color = ink;
            label->setBaseStyle(style);
        }
    }
}

// Writes the complete state, including what is absent, so nothing from the previous state stays
// visible. The name hides QWidget::show() for callers that hold this type: drawing a state does
// not make the card itself visible.
void AiSecretaryModelPanel::show(const AiSecretaryModelPanelState &state)
{
    applyInk();
    m_status->setText(state.status);
    m_explanation->setText(state.explanation);
    m_updateAvailable->setVisible(state.updateAvailable);
    showOptional(m_fileSize, state.fileSize);
    m_progress->setVisible(state.showProgress);
    // A known progress is a fraction scaled to thousandths, so 0.5 becomes 500 of 1000. The range
    // is set again each time because an earlier state may have left it at 0 to 0, which Qt draws
    // as a busy bar.
    if (state.progress) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(*state.progress * 1000));
    } else {
        m_progress->setRange(0, 0); // indeterminate
    }
    m_mainLabel->setText(state.mainLabel);
    m_main->setEnabled(state.mainEnabled);
    // The handler is replaced along with the enabled flag, so a disabled button has nothing to
    // run. The service is tested at the press, not here, as it may be gone by then.
    m_main->setOnPressed(state.mainEnabled ? std::function<void()>([this] {
        if (m_service)
            GlobalErrorHandler::startGuarded(m_service->downloadAvailable());
    })
                                           : std::function<void()>());
    showOptional(m_note, state.note);
    showOptional(m_incompatible, state.incompatibleNote);
    showOptional(m_error, state.error);
    m_check->setEnabled(state.checkEnabled);
}
