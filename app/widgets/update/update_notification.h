#pragma once

#include "app/models/update/update_info.h"

#include <QWidget>
#include <functional>

class UpdateCardButton;
class UpdateNotesBox;

// The card that offers a published update: a header with the version, the release notes and the buttons. An
// update that is not forced can be dismissed (the close cross and "Кейін"); a forced one only offers to update.
// Stateless: the page decides what the two actions do and whether the card is shown.
class UpdateNotification : public QWidget {
    Q_OBJECT

public:
    UpdateNotification(
        UpdateInfo info, std::function<void()> onDismiss, std::function<void()> onUpdate, QWidget *parent = nullptr);

    const UpdateInfo &info() const { return m_info; }
    UpdateNotesBox *notes() const { return m_notes; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLayout *buildHeader();
    QLayout *buildButtons();

    UpdateInfo m_info;
    std::function<void()> m_onDismiss;
    std::function<void()> m_onUpdate;
    UpdateNotesBox *m_notes = nullptr;
};
