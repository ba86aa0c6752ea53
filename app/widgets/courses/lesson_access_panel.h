#pragma once

#include "app/controllers/courses/lesson_access_rules.h"

#include <QString>
#include <QWidget>
#include <optional>

class BusyRing;
class MaterialIcon;
class QLabel;
class QLineEdit;
class QPushButton;

// What the access panel shows.
struct LessonAccessPanelModel {
    QString message;
    lessonAccess::GateCase gate = lessonAccess::GateCase::Guest;
    lessonAccess::StatusChip chip {};
    QString closedText;
    std::optional<QString> windowLine {};
    bool requireApproval = false;
    bool isEnrolling = false;
};

// The panel in the player's place while the server refuses the lesson: why, then what the learner can do: check
// again, the enrolment status, the enrolment form with its optional password, the closed note, or sign-in. The
// password field lives as long as the panel, so a refused enrolment keeps what was typed.
class LessonAccessPanel : public QWidget {
    Q_OBJECT

public:
    explicit LessonAccessPanel(QWidget *parent = nullptr);

    void setModel(const LessonAccessPanelModel &model);
    const LessonAccessPanelModel &model() const { return m_model; }
    QString password() const;
    void clearPassword();

signals:
    void checkAgainRequested();
    void enrollRequested(QString password);
    void signInRequested();

private:
    LessonAccessPanelModel m_model;
    QLabel *m_message;
    QWidget *m_access;
    QWidget *m_chip;
    MaterialIcon *m_chipIcon;
    QLabel *m_chipText;
    QWidget *m_form;
    QLineEdit *m_password;
    QPushButton *m_enroll;
    BusyRing *m_enrollRing;
    QLabel *m_approval;
    QLabel *m_closed;
    QWidget *m_window;
    QLabel *m_windowText;
    QWidget *m_guest;
};
