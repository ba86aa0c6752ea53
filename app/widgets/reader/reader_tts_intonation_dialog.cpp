/*
 * Plays demonstration sentences and shows how the demo engine is doing. The dialog keeps no
 * playing state of its own: the toggle asks the engine to start or stop, the engine reports
 * through onChanged, and refresh rewrites the text and the button from its state. The static show
 * covers a dialog's whole life, from creation through the wait to deletion, and demo must live at
 * least until it completes.
 */
#include "app/widgets/reader/reader_tts_intonation_dialog.h"

#include "app/controllers/reader/reader_tts_controller.h"
#include "app/controllers/reader/reader_tts_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReaderTtsIntonationDialog::ReaderTtsIntonationDialog(ReaderReadAloud &demo, bool useZaze, QWidget *parent)
    : QDialog(parent)
    , m_demo(demo)
    , m_useZaze(useZaze)
    , m_content(new QLabel(this))
    , m_toggle(new QPushButton(this))
{
    setObjectName(u"tts-rhythm-dialog"_s);
    setModal(true);
    setMinimumWidth(300);
    setLayoutDirection(useZaze ? Qt::RightToLeft : Qt::LeftToRight);
    const auto shown = [useZaze](const QString &text) { return ZazeTextTransformer::transformText(text, useZaze); };
    setWindowTitle(shown(ReaderTtsTexts::rhythmTitle));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(shown(ReaderTtsTexts::rhythmTitle), this);
    title->setObjectName(u"tts-rhythm-title"_s);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    layout->addWidget(title);
    m_content->setObjectName(u"tts-rhythm-content"_s);
    m_content->setWordWrap(true);
    layout->addWidget(m_content);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(shown(ReaderTtsTexts::close), this);
    close->setObjectName(u"tts-rhythm-close"_s);
    m_toggle->setObjectName(u"tts-rhythm-toggle"_s);
    buttons->addWidget(close);
    buttons->addWidget(m_toggle);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The choice follows the engine's state at the moment of the click, not the button's label.
    // Neither task is awaited here; startReading begins at index 0, the first sample.
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        if (m_demo.state().isActive())
            GlobalErrorHandler::startGuarded(m_demo.stop());
        else
            GlobalErrorHandler::startGuarded(m_demo.startReading(ReaderTtsController::demoSegments(), 0));
    });
    // The callback holds a guarded pointer, so a change reported after the dialog is gone does
    // nothing.
    QPointer<ReaderTtsIntonationDialog> self = this;
    m_changes = m_demo.onChanged([self] {
        if (self)
            self->refresh();
    });
    refresh();
}

void ReaderTtsIntonationDialog::refresh()
{
    const ZelmoraTtsReaderState &state = m_demo.state();
    QStringList samples;
    for (const ZelmoraTtsBookSegment &sample : ReaderTtsController::demoSegments())
        samples << sample.text;
    // An error takes the place of the samples; once the state has none, the next refresh brings
    // them back.
    const QString content = state.errorMessage.value_or(samples.join(u'\n'));
    m_content->setText(ZazeTextTransformer::transformText(content, m_useZaze));
    m_toggle->setText(ZazeTextTransformer::transformText(
        state.isActive() ? ReaderTtsTexts::stop : ReaderTtsTexts::listen, m_useZaze));
}

QCoro::Task<> ReaderTtsIntonationDialog::show(QWidget *context, ReaderReadAloud &demo)
{
    const DisplaySettings *settings = context ? DisplaySettings::find(context) : nullptr;
    // Without a context, useZaze is false and the dialog has no parent.
    QPointer dialog
        = new ReaderTtsIntonationDialog(demo, settings && settings->useZaze(), context ? context->window() : nullptr);
    dialog->open();
    // Deleted only after the answer arrived, as the confirm dialog does.
    co_await dialogFinished(dialog.data());
    // The parent window may have been destroyed during the wait and taken the dialog with it; the
    // guarded pointer is then null.
    if (dialog) {
        dialog->m_changes.cancel(); // the engine goes before the dialog does
        dialog->deleteLater();
    }
}
