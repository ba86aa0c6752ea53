#pragma once

#include "app/widgets/kit/discovery_glass.h"

#include <functional>

class DiscoveryScriptToggle;
class QToolButton;
class ReaderModeSwitcher;
class ZazeText;

// The reader's glass top bar: the back arrow, the book's title (two lines, scrolling beyond), the script toggle
// and the settings button; under a thin rule the mode capsule and, at the end, the contents, add-bookmark,
// bookmarks and search buttons, scrolling sideways when the window is narrow. Administrators also see the PDF
// export button, a ring in place of its icon while the export runs.
class ReaderTopBar : public DiscoveryGlass {
public:
    struct Actions {
        std::function<void()> back;
        std::function<void()> settings;
        std::function<void(bool pageMode)> chooseMode;
        std::function<void()> contents;
        std::function<void()> addBookmark;
        std::function<void()> bookmarks;
        std::function<void()> search;
        std::function<void()> exportPdf {};
        std::function<void()> exportDocx {};
        std::function<void()> savePageImage {};
    };
    // What the buttons show: the mode, the open panel, and whether the user may edit (the search's tooltip).
    struct Look {
        bool pageMode = false;
        bool contentsOpen = false;
        bool bookmarksOpen = false;
        bool searchOpen = false;
        bool canEdit = false;
        bool showPdfExport = false;
        bool exportingPdf = false;
        bool exportingDocx = false;
        bool savingPageImage = false;
        // Any export runs: the export buttons are disabled.
        bool exportBusy = false;
    };

    ReaderTopBar(const QString &title, Actions actions, QWidget *parent = nullptr);

    void setLook(const Look &look);
    // Icons, tooltips and labels again, after a change of script or dark mode.
    void refresh();

    QToolButton *backButton() const { return m_back; }
    QToolButton *settingsButton() const { return m_settings; }
    ReaderModeSwitcher *modeSwitcher() const { return m_modes; }
    QToolButton *contentsButton() const { return m_contents; }
    QToolButton *addBookmarkButton() const { return m_addBookmark; }
    QToolButton *bookmarksButton() const { return m_bookmarks; }
    QToolButton *searchButton() const { return m_search; }
    QToolButton *pdfButton() const { return m_pdf; }
    QToolButton *docxButton() const { return m_docx; }
    QToolButton *pageImageButton() const { return m_pageImage; }
    ZazeText *title() const { return m_title; }

private:
    QToolButton *makeButton(const QString &name, std::function<void()> action);

    Actions m_actions;
    Look m_look;
    QToolButton *m_back;
    ZazeText *m_title;
    DiscoveryScriptToggle *m_scriptToggle;
    QToolButton *m_settings;
    QWidget *m_rule;
    ReaderModeSwitcher *m_modes;
    QToolButton *m_contents;
    QToolButton *m_addBookmark;
    QToolButton *m_bookmarks;
    QToolButton *m_search;
    QToolButton *m_pdf;
    QToolButton *m_docx;
    QToolButton *m_pageImage;
};
