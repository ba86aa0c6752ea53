#pragma once

#include "app/widgets/update/update_release_notes.h"

#include <QWidget>

class QScrollArea;

// The release notes of the update card: a pale rounded box of at most 320 that scrolls inside when the notes are
// longer, showing the items of UpdateReleaseNotes::build.
class UpdateNotesBox : public QWidget {
    Q_OBJECT
public:
    explicit UpdateNotesBox(const QString &releaseNotes, QWidget *parent = nullptr);

    const QList<ReleaseNoteItem> &items() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ReleaseNoteItem> m_items;
    QWidget *m_content;
    QScrollArea *m_scroll;
};
