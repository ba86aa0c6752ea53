/*
 * Builds the course page's two modal dialogs, the sign-in prompt and the enrolment confirmation,
 * from shared helpers for the title, the tinted notes and the button row. Neither signs in nor
 * enrols: the buttons only accept or reject the dialog, and the caller acts on that result. After
 * an accepted enrolment the caller reads typedPassword() while the dialog still exists. The texts
 * are refreshed at the end of each constructor, once every label and button has been added.
 */
#include "app/widgets/courses/course_dialogs.h"

#include "app/controllers/courses/course_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/courses/course_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kGreenButton = u"QPushButton { background: #2F654B; color: white; border-radius: 10px; padding: 8px 16px;"
                             u" font-weight: bold; }"_s;

QLabel *dialogTitle(QWidget *parent, const QString &text)
{
    QLabel *title = ScriptTexts::label(parent, text, 1.2, true);
    title->setObjectName(u"course-dialog-title"_s);
    setThemeRole(title, ThemeRole::DialogTitle);
    return title;
}

// The buttons are children of the dialog at once, but the returned layout has no owner until the
// caller adds it to its own. Both dialogs add it last, which keeps the row at the bottom.
QHBoxLayout *dialogButtons(QDialog *dialog, const QString &confirmText, const QString &confirmName)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(dialog);
    cancel->setObjectName(u"course-dialog-cancel"_s);
    setThemeRole(cancel, ThemeRole::TextButton);
    ScriptTexts::setText(cancel, CourseTexts::cancel);
    auto *confirm = new QPushButton(dialog);
    confirm->setObjectName(confirmName);
    confirm->setStyleSheet(kGreenButton);
    ScriptTexts::setText(confirm, confirmText);
    // Enter confirms, from the password field too: without a default Qt would press the first button, "Болдырмау".
    cancel->setAutoDefault(false);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return buttons;
}

// A box tinted with its ink over the dialog, with an icon beside its lines; the first line may be a bold heading.
// The plain lines take the palette's text colour, so the tint stays faint in either look and the ink is lightened
// in the dark one.
QWidget *noteBox(
    const QString &name, char16_t icon, QColor lightInk, QColor darkInk, const QStringList &lines, bool heading)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    // Light text means a dark look: white text has lightness 255 and counts as dark, black text
    // has 0 and counts as light. The box has no parent yet, so the palette is the application's,
    // and the choice is made once; a look changed while the dialog is open does not recolour it.
    const bool dark = box->palette().color(QPalette::WindowText).lightness() > 128;
    const QColor ink = dark ? darkInk : lightInk;
    // The selector names the box, so the tint and the rounded corners stay off the labels and the
    // icon inside it. With the light ink 0xFF1C7A4D the colour becomes rgba(28, 122, 77, 0.11).
    box->setStyleSheet(u"#%1 { background: rgba(%2, %3, %4, %5); border-radius: 10px; }"_s.arg(name)
                           .arg(ink.red())
                           .arg(ink.green())
                           .arg(ink.blue())
                           .arg(dark ? u"0.16"_s : u"0.11"_s));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(new MaterialIcon(icon, 20, ink, box), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first line can be the heading, and only when asked for; it alone takes the ink
        // colour.
        const bool bold = heading && i == 0;
        QLabel *line = ScriptTexts::label(box, lines[i], bold ? 1.0 : 0.9, bold);
        line->setObjectName(name + u"-line"_s);
        if (bold)
            line->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    return box;
}

} // namespace

// The sentence is the action's name followed directly by the suffix, so any space or punctuation
// between them has to come from one of the two texts.
CourseSignInPrompt::CourseSignInPrompt(const QString &actionName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"course-sign-in-prompt"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addWidget(dialogTitle(this, CourseTexts::signInTitle));
    QLabel *text = ScriptTexts::label(this, actionName + CourseTexts::signInSuffix);
    text->setObjectName(u"course-sign-in-text"_s);
    layout->addWidget(text);
    layout->addLayout(dialogButtons(this, CourseTexts::signIn, u"course-sign-in-confirm"_s));
    ScriptTexts::refresh(this);
}

// The model selects the parts: either the password field or the plain question, never both, and
// then the window and approval notes independently of that and of each other.
CourseEnrollmentDialog::CourseEnrollmentDialog(const EnrollmentDialogModel &model, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"course-enrollment-dialog"_s);
    setModal(true);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(this, CourseTexts::enrollTitle));
    QLabel *course = ScriptTexts::label(this, model.courseLine);
    course->setObjectName(u"course-enrollment-course"_s);
    layout->addWidget(course);
    // This is the only place the field is created; without a password m_password stays null, and
    // typedPassword() relies on that.
    if (model.asksPassword) {
        auto *fieldRow = new QHBoxLayout;
        fieldRow->addWidget(new MaterialIcon(CourseIcons::lock, 20, QColor(0xFF6B7788), this));
        auto *fieldColumn = new QVBoxLayout;
        fieldColumn->setSpacing(4);
        fieldColumn->addWidget(ScriptTexts::label(this, CourseTexts::passwordLabel, 0.85));
        m_password = new QLineEdit(this);
        m_password->setObjectName(u"course-enrollment-password"_s);
        m_password->setEchoMode(QLineEdit::Password);
        // The placeholder is set as a plain string, so it is put through the transformer by hand,
        // once, while building.
        m_password->setPlaceholderText(ZazeTextTransformer::transform(this, CourseTexts::passwordHint));
        fieldColumn->addWidget(m_password);
        fieldRow->addLayout(fieldColumn, 1);
        layout->addLayout(fieldRow);
        QLabel *note = ScriptTexts::label(this, CourseTexts::passwordNote, 0.8);
        note->setObjectName(u"course-enrollment-password-note"_s);
        note->setStyleSheet(u"color: #E08A00;"_s);
        layout->addWidget(note);
        // The dialog is not shown yet; Qt remembers the choice and gives the field the focus when
        // the window becomes active, so typing can start at once.
        m_password->setFocus();
    } else {
        QLabel *question = ScriptTexts::label(this, CourseTexts::confirmEnrollment);
        question->setObjectName(u"course-enrollment-question"_s);
        layout->addWidget(question);
    }
    // The title goes in front as the heading, so two window lines make a box of three. With no
    // lines the whole box is left out, so a title never stands alone.
    if (!model.windowLines.isEmpty()) {
        layout->addWidget(noteBox(u"course-enrollment-window"_s, CourseIcons::accessTime, QColor(0xFF1C7A4D),
            QColor(0xFF8FD1A8), QStringList {CourseTexts::windowTitle} + model.windowLines, true));
    }
    // A single line without a heading, so the text keeps the palette's colour and the blue shows
    // only in the icon and the tint.
    if (model.needsApproval) {
        layout->addWidget(noteBox(u"course-enrollment-approval"_s, MaterialIcons::infoOutline, QColor(0xFF2F6FB3),
            QColor(0xFF9CC3F0), {CourseTexts::approvalNeeded}, false));
    }
    layout->addLayout(dialogButtons(this, CourseTexts::confirmEnroll, u"course-enrollment-confirm"_s));
    ScriptTexts::refresh(this);
}

// The text is returned exactly as typed, spaces included. Since a dialog without a field gives the
// same empty string as an untouched field, ask passwordField() to tell them apart.
QString CourseEnrollmentDialog::typedPassword() const
{
    return m_password ? m_password->text() : QString();
}
