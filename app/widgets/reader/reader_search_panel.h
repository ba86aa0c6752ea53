#pragma once

#include "app/controllers/reader/book_search_result.h"

#include <QFrame>
#include <QPoint>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class ReaderSearchResultDelegate;
class ReaderSearchResultsModel;
class WordViewerState;

// The reader's in-book search panel: a heading with a close button, the query field that searches on every
// change, the count of results and a box 300 high with the results or a word on why there are none. Tapping a
// result opens it and leaves the panel open. It shows the state's search and is refreshed with the screen.
class ReaderSearchPanel : public QFrame {
    Q_OBJECT

public:
    static constexpr int kListHeight = 300;

    ReaderSearchPanel(WordViewerState &state, QWidget *parent = nullptr);

    // The editing tools' replace field and each result's "Replace" action, shown while `shown` says so.
    struct ReplaceTools {
        std::function<bool()> shown;
        std::function<void(QString)> replaceTextChanged;
        std::function<void(BookSearchResult)> replace;
    };
    void setReplaceTools(ReplaceTools tools);
    bool showsReplaceTools() const;

    // min(340, max(screen width − 32, 220)); 380 instead of 340 once the editing tools add their replace row.
    static int panelWidth(double screenWidth, bool withReplaceTools = false);
    // Takes the width the rule gives for the screen's width.
    void fitTo(double screenWidth);

    // Shows the state's query, results and selection in the settings' script and look.
    void refresh();

    QLineEdit *queryField() const { return m_field; }
    QListView *resultList() const { return m_list; }
    QLineEdit *replaceField() const { return m_replaceField; }
    // A tap on a result: its "Replace" action when the tap is on it, else the result opens.
    void tapResult(int row, QPoint at);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(const QString &text);
    void openResult(int row);
    QString shown(const QString &text) const;
    bool isDark() const;

    WordViewerState &m_state;
    QLabel *m_title;
    QToolButton *m_close;
    QLineEdit *m_field;
    QAction *m_clear;
    QLabel *m_status;
    QStackedWidget *m_box;
    QLabel *m_empty;
    QListView *m_list;
    ReaderSearchResultsModel *m_model;
    ReaderSearchResultDelegate *m_delegate = nullptr;
    QLineEdit *m_replaceField = nullptr;
    ReplaceTools m_replaceTools;
    QPoint m_pressAt;
    bool m_delegateDark = false;
};
