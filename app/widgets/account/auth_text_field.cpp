/*
 * Builds a labelled input with a message line below it. The owner reads text(), checks it and
 * hands the result to setError, which updates the input and the message together. For a password
 * the echo mode of the input is the only record of whether the text is hidden; toggleTextHidden
 * changes it and redraws the eye to match.
 */
#include "app/widgets/account/auth_text_field.h"

#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/theme_role.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AuthTextField::AuthTextField(
    const QString &key, const QString &label, const QString &hint, char16_t icon, Kind kind, QWidget *parent)
    : QWidget(parent)
{
    const DiscoveryColors colors = DiscoveryColors::of(parent);
    const AppTheme &theme = AppTheme::forDarkMode(colors.dark());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    TextStyle labelStyle = theme.text.labelLarge;
    labelStyle.color = colors.secondaryText();
    column->addWidget(new ZazeText(label, labelStyle));

    // The input carries the plain key as its object name; the eye and the message add a suffix to
    // it.
    m_input = new QLineEdit;
    m_input->setObjectName(key);
    m_input->setMinimumHeight(48);
    ScriptTexts::setPlaceholder(m_input, hint);
    m_input->addAction(AuthIcons::glyphIcon(icon, colors.secondaryText()), QLineEdit::LeadingPosition);
    if (kind == Kind::Email)
        m_input->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    if (kind == Kind::Password) {
        m_input->setEchoMode(QLineEdit::Password);
        m_input->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
        // Created for passwords only, so m_eye stays null for the other kinds.
        m_eye = m_input->addAction(QIcon(), QLineEdit::TrailingPosition);
        m_eye->setObjectName(key + u"-visibility"_s);
        m_eye->setToolTip(ZazeTextTransformer::transform(parent, AuthTexts::showPassword));
        connect(m_eye, &QAction::triggered, this, [this] { toggleTextHidden(); });
    }
    column->addWidget(m_input);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(key + u"-error"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(u"color: %1;"_s.arg(theme.colors.error.name(QColor::HexArgb)));
    // A hidden label takes no room in the column, so the field grows when a message appears.
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    if (m_eye != nullptr) {
        // Draws the eye for the start state.
        toggleTextHidden();
        // The first call showed the text and this one hides it again, so the field starts hidden
        // with the matching icon.
        toggleTextHidden();
    }
}

QString AuthTextField::text() const
{
    return m_input->text();
}

// Presence decides, not length: an empty string still counts as an error and shows an empty line,
// while nullopt clears it. error() returns the message as given, not as the label shows it.
void AuthTextField::setError(const std::optional<QString> &message)
{
    m_error = message;
    setInputError(m_input, message.has_value());
    ScriptTexts::setText(m_errorLabel, message.value_or(QString()));
    m_errorLabel->setVisible(message.has_value());
}

// False for plain and email fields, whose echo mode is not changed here.
bool AuthTextField::isTextHidden() const
{
    return m_input->echoMode() == QLineEdit::Password;
}

// Call it only on a password field: the other kinds have no eye to redraw.
void AuthTextField::toggleTextHidden()
{
    const bool hide = !isTextHidden();
    m_input->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while the text is hidden, a crossed one while it shows.
    m_eye->setIcon(AuthIcons::glyphIcon(
        hide ? AuthIcons::visibility : AuthIcons::visibilityOff, DiscoveryColors::of(this).secondaryText()));
}
