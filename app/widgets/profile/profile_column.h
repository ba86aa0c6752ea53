#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// The profile's column of cards, kept from one refresh to the next. Each refresh hands over freshly made cards by
// key: a card that would show what the shown one of its key shows is dropped and the shown one stays, with its
// keyboard focus, its pickers and whatever the reader opened in it; a changed card takes the place of the old one,
// which goes on the next turn, and the focus moves to the same place in the new card. The column itself stays, and
// with it the scroll place.
class ProfileColumn : public QWidget {
public:
    struct Card {
        QString key;
        QWidget *widget = nullptr;
    };

    ProfileColumn(QMargins margins, int spacing, QWidget *parent = nullptr);

    // Takes the cards; returns the ones now shown that were made for this refresh, for their script to be set.
    QList<QWidget *> place(const QList<Card> &cards);
    QWidget *card(const QString &key) const;

    // What a card shows, as far as a reader can tell it apart: its widgets, texts, states and pictures, not what the
    // reader typed.
    static QString fingerprint(const QWidget *card);

private:
    struct Shown {
        QString key;
        QPointer<QWidget> widget;
        QString fingerprint;
    };

    void replace(Shown &shown, QWidget *card);

    QVBoxLayout *m_layout;
    QList<Shown> m_shown;
};
