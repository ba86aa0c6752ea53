/*
 * Lays out the report dialog in its constructor and turns its three buttons into signals or a
 * close. The dialog neither sends nor copies the report: whoever opens it connects to
 * sendRequested and copyRequested and must have the text at hand, as neither signal carries it.
 */
#include "app/widgets/courses/lesson_error_details_dialog.h"

#include "app/controllers/courses/lesson_player_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kBugReport = 0xe868;

} // namespace

LessonErrorDetailsDialog::LessonErrorDetailsDialog(QString details, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"lesson-error-details-dialog"_s);
    setWindowTitle(LessonPlayerTexts::detailsTitle);
    resize(560, 520);
    auto *layout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new MaterialIcon(kBugReport, 24, QColor(0xD3, 0x2F, 0x2F)));
    // Made without a parent, like the other widgets here; each gets one when its layout or scroll
    // area is attached to the dialog.
    titleRow->addWidget(ScriptTexts::label(nullptr, LessonPlayerTexts::detailsTitle, 1.15, true), 1);
    layout->addLayout(titleRow);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *note = ScriptTexts::label(nullptr, LessonPlayerTexts::detailsNote);
    note->setStyleSheet(u"color: grey; font-style: italic;"_s);
    contentLayout->addWidget(note);
    // A bare QLabel, unlike the labels made through ScriptTexts around it, so the report is shown
    // as it was passed in.
    auto *report = new QLabel(details);
    report->setObjectName(u"lesson-error-details-text"_s);
    // Without this QLabel guesses the format, and a report holding something like <b> could be
    // drawn as rich text with its tags gone.
    report->setTextFormat(Qt::PlainText);
    report->setWordWrap(true);
    report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    report->setStyleSheet(u"background: #1E1E1E; color: #E0E0E0; padding: 10px; border-radius: 8px; "
                          u"font-family: monospace;"_s);
    contentLayout->addWidget(report);
    // Keeps a short report at the top instead of stretching it over the whole scroll area.
    contentLayout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *send = new QPushButton;
    send->setObjectName(u"lesson-error-send"_s);
    ScriptTexts::setText(send, LessonPlayerTexts::sendReport);
    auto *copy = new QPushButton;
    copy->setObjectName(u"lesson-error-copy"_s);
    ScriptTexts::setText(copy, LessonPlayerTexts::copy);
    auto *close = new QPushButton;
    close->setObjectName(u"lesson-error-close"_s);
    ScriptTexts::setText(close, LessonPlayerTexts::close);
    actions->addWidget(send);
    actions->addWidget(copy);
    actions->addWidget(close);
    layout->addLayout(actions);
    // Closes first and emits second, so whatever the receiver opens does not appear behind this
    // dialog.
    connect(send, &QPushButton::clicked, this, [this] {
        accept();
        emit sendRequested();
    });
    // Signal to signal, with no accept or reject, which is what leaves the dialog open after
    // copying.
    connect(copy, &QPushButton::clicked, this, &LessonErrorDetailsDialog::copyRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
