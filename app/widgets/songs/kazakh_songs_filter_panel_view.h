#pragma once

#include "app/controllers/songs/kazakh_songs_filter_panel.h"

#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class KazakhSongsPlayerController;
class QBoxLayout;
class QLineEdit;

// The songs tab's filter panel in its three pieces, which the screen places: the tabs bar, the selector panel of
// the active tab with its pill rows, and the row of chips naming the active filter with its clear button. Each is
// rebuilt from the controller's state on refresh() when what it shows has changed.
class KazakhSongsFilterPanelView : public QObject {
public:
    KazakhSongsFilterPanelView(KazakhSongsPlayerController &controller, QWidget *owner);

    QWidget *tabsBar() const { return m_tabsBar; }
    QWidget *selectorPanel() const { return m_selector; }
    QWidget *summaryRow() const { return m_summary; }
    QLineEdit *performerSearch() const { return m_performerSearch; }
    // Empties the song search field the summary row's clear button also empties.
    void setOnClearSearch(std::function<void()> clear) { m_clearSearch = std::move(clear); }

    void refresh();
    // Builds all three pieces again.
    void rebuild();

    // One pill: its label, a count badge when above 0, white while chosen.
    static QWidget *pill(const KazakhSongsFilterPill &pill, std::function<void()> onTap);

private:
    void buildTabs();
    void buildSelector();
    void buildSummary();
    QWidget *pillRow(const QList<KazakhSongsFilterPill> &row);
    QWidget *titled(const QString &title, QBoxLayout *&content);

    KazakhSongsPlayerController &m_controller;
    QWidget *m_owner;
    QWidget *m_tabsBar;
    QWidget *m_selector;
    QWidget *m_summary;
    QLineEdit *m_performerSearch;
    std::function<void()> m_clearSearch;
    QString m_tabsSignature;
    QString m_selectorSignature;
    QString m_summarySignature;
    // What the last drawing showed chosen, so that a change eases in.
    std::optional<KazakhSongsDimensionTab> m_shownTab;
    QSet<QString> m_selectedPills;
    QSet<QString> m_nextSelectedPills;
    std::optional<KazakhSongsDimensionTab> m_pillsTab;
};
