#pragma once

#include "app/controllers/courses/course_detail_controller.h"

#include <QDialog>

class QLineEdit;

// The sign-in prompt of the course page: the action's name and why sign-in is needed, "Болдырмау" and "Кіру".
class CourseSignInPrompt : public QDialog {
    Q_OBJECT
public:
    explicit CourseSignInPrompt(const QString &actionName, QWidget *parent = nullptr);
};

// The enrolment confirmation: the course, the hidden password field (focused) or the plain question, the
// enrolment window and the approval note, "Болдырмау" and "Тіркелуді растау".
class CourseEnrollmentDialog : public QDialog {
    Q_OBJECT
public:
    explicit CourseEnrollmentDialog(const EnrollmentDialogModel &model, QWidget *parent = nullptr);

    // The field's text as typed; empty without a field.
    QString typedPassword() const;
    QLineEdit *passwordField() const { return m_password; }

private:
    QLineEdit *m_password = nullptr;
};
