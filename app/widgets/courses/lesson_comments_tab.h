#pragma once

#include "app/models/courses/content_comment.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class BusyRing;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// What the comments tab shows.
struct LessonCommentsModel {
    QList<ContentComment> comments;
    bool isLoading = false;
    bool isSubmitting = false;
    bool signedIn = false;
    // The time comment ages are counted to.
    QDateTime now;
};

// The lesson's comments: a ring while they load, a placeholder when there are none, else their cards; below, the
// box to write one for a signed-in user, else a note to sign in first. The text box lives as long as the tab, so
// a comment that was not sent stays in it, and it takes at most the comment limit, with a counter.
// The page hands the model over on every tick of a playing lesson: a card is made again only when its comment or
// its time text changed, and the list itself stays, so its scroll place and a press on a heart survive.
class LessonCommentsTab : public QWidget {
    Q_OBJECT

public:
    explicit LessonCommentsTab(QWidget *parent = nullptr);

    void setModel(const LessonCommentsModel &model);
    // Shows every text again in the script now chosen.
    void showScript();
    QString text() const;
    void clearText();

signals:
    void sendRequested(QString text);
    void likeRequested(ContentComment comment);

private:
    struct ShownComment {
        ContentComment comment;
        QString timeText;
        QWidget *card = nullptr;
    };

    void showList(const QStringList &timeTexts);
    void keepWithinLimit();
    void showCount();

    LessonCommentsModel m_model;
    bool m_modelShown = false;
    QList<ShownComment> m_shown;
    QStackedWidget *m_body;
    QWidget *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_input;
    QPlainTextEdit *m_field;
    QLabel *m_count;
    QPushButton *m_send;
    BusyRing *m_sendRing;
    QWidget *m_loginPrompt;
};
