#pragma once

#include <QWidget>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;

// One field of the sign-in and registration forms: its label, the input with a leading icon (and, for a
// password, an eye that shows or hides the text), and the check's message under it once the form was checked.
class AuthTextField : public QWidget {
public:
    enum class Kind { Plain, Email, Password };

    AuthTextField(
        const QString &key, const QString &label, const QString &hint, char16_t icon, Kind kind, QWidget *parent);

    QLineEdit *input() const { return m_input; }
    QString text() const;
    // The message under the field, shown in the reader's script; none hides it.
    void setError(const std::optional<QString> &message);
    std::optional<QString> error() const { return m_error; }
    bool isTextHidden() const;
    void toggleTextHidden();

private:
    QLineEdit *m_input;
    QLabel *m_errorLabel;
    QAction *m_eye = nullptr;
    std::optional<QString> m_error;
};
