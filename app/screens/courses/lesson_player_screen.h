#pragma once

#include "app/controllers/courses/lesson_player_controller.h"

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class Clock;
class Clipboard;
class LessonPlayerCard;
class QLabel;
class QScrollArea;

// The page on which one lesson plays: a back button and the lesson's title over a scrolling column that holds the
// player card. The card follows the controller; scrolling the column down minimises the player. Closing the page
// saves the progress once more; the end of an audio lesson replaces the page with the next audio lesson's.
class LessonPlayerScreen : public QWidget {
    Q_OBJECT

public:
    // Makes the sources of the next lesson's page.
    using SourcesMaker = std::function<LessonPlayerController::Sources()>;

    LessonPlayerScreen(Clock &clock, SourcesMaker sources, LessonPlayerOpening opening, QWidget *parent = nullptr);
    ~LessonPlayerScreen() override;

    // Pushes the page on the context's navigator and completes when it is closed.
    static QCoro::Task<> open(QWidget *context, Clock &clock, LessonPlayerOpening opening);

    LessonPlayerController &controller() const { return *m_controller; }
    LessonPlayerCard *card() const { return m_card; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Starts the first run (done on the first show).
    void start();
    // Opens the technical report of the last failure.
    void showErrorDetails();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    void showNotice(const LessonPlayerNotice &notice);
    void replaceWith(LessonPlayerOpening next);

    Clock &m_clock;
    SourcesMaker m_makeSources;
    std::shared_ptr<LessonPlayerController> m_controller;
    QScrollArea *m_scroll;
    QWidget *m_column;
    LessonPlayerCard *m_card;
    QLabel *m_title;
    bool m_started = false;
};
