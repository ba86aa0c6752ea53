#pragma once

#include "app/controllers/home_update_controller.h"
#include "app/widgets/update/update_notification.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class Clock;

// The first screen. For now it shows the application's name, and the update card over it once the update check
// that runs after the page's first frame has found a release.
class HomePage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // None: no update check (a page built without the process's services).
        std::optional<HomeUpdateController::Actions> updates;
    };

    explicit HomePage(Clock &clock, Services services = {}, QWidget *parent = nullptr);

    // Null when the page has no update services.
    HomeUpdateController *updates() const { return m_updates; }
    // The card while it is shown, else null.
    UpdateNotification *updateCard() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showUpdateState();
    void placeOverlays();

    QWidget *m_content;
    QWidget *m_scrim;
    HomeUpdateController *m_updates = nullptr;
    QPointer<UpdateNotification> m_card;
};
