/*
 * Builds the reader's top bar once and afterwards only renews its parts from a Look. Clicks run
 * through m_actions to the owner and leave m_look as it is; the owner answers with a new Look
 * through setLook, which stores it and calls refresh. There the icons, tooltips, checked states
 * and colours are derived from m_look and the current theme, so refresh can be repeated whenever
 * either changes.
 */
#include "app/widgets/reader/reader_top_bar.h"

#include "app/models/book_editing/book_editing_texts.h"
#include "app/services/reader/reader_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/reader/reader_mode_switcher.h"
#include "app/widgets/segments/scrollable_line_clamp.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An 18-pixel ring, three quarters drawn, in place of an icon while its action runs.
QIcon busyRing(const QColor &colour)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    // Angles count in sixteenths of a degree from three o'clock: the arc starts at 90 degrees, the
    // top, and the negative span runs 270 degrees clockwise to nine o'clock. The 2-pixel pen
    // widens the 16-pixel rectangle to an 18-pixel ring.
    painter.drawArc(QRectF(3, 3, 16, 16), 90 * 16, -270 * 16);
    return QIcon(pixmap);
}

} // namespace

// The glass starts without a child and gets it at the end, because the content is itself built
// inside this bar. An action may be left empty: the button handlers test it when clicked.
ReaderTopBar::ReaderTopBar(const QString &title, Actions actions, QWidget *parent)
    : DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {10, 8, 10, 8}, .radius = 22}, parent)
    , m_actions(std::move(actions))
{
    setObjectName(u"reader-top-bar"_s);
    // Made inside the bar, so that the title finds the script's settings the moment it is placed.
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    m_back = makeButton(u"reader-back"_s, [this] {
        if (m_actions.back)
            m_actions.back();
    });
    TextStyle titleStyle;
    titleStyle.fontSize = 16;
    titleStyle.fontWeight = 700;
    titleStyle.height = 1.3; // room for the Zaze script's taller letters
    m_title = new ZazeText(title, titleStyle);
    m_title->setObjectName(u"reader-title"_s);
    m_title->setTextAlign(TextAlign::Center);
    auto *clamp = new ScrollableLineClamp(m_title, titleStyle, 2, Qt::AlignCenter, std::nullopt, content);
    clamp->setObjectName(u"reader-title-clamp"_s);
    clamp->setStyleSheet(u"QScrollArea { background: transparent; }"
                         " QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
                         " QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 2px; }"
                         " QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                         " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"_s);
    m_scriptToggle = new DiscoveryScriptToggle;
    m_scriptToggle->setObjectName(u"reader-script-toggle"_s);
    m_scriptToggle->setFixedSize(40, 40);
    m_settings = makeButton(u"reader-settings"_s, [this] {
        if (m_actions.settings)
            m_actions.settings();
    });
    first->addWidget(m_back, 0, Qt::AlignVCenter);
    // Only the title stretches: three buttons of 40 and three gaps of 6 use 138 pixels, and the
    // title gets the rest.
    first->addWidget(clamp, 1, Qt::AlignVCenter);
    first->addWidget(m_scriptToggle, 0, Qt::AlignVCenter);
    first->addWidget(m_settings, 0, Qt::AlignVCenter);
    column->addLayout(first);

    m_rule = new QWidget;
    m_rule->setObjectName(u"reader-top-bar-rule"_s);
    m_rule->setFixedHeight(1);
    m_rule->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_rule);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    // The capsule's mode is set from m_look in refresh, so an owner that accepts a choice has to
    // send it back through setLook.
    m_modes = new ReaderModeSwitcher([this](bool pageMode) {
        if (m_actions.chooseMode)
            m_actions.chooseMode(pageMode);
    });
    second->addWidget(m_modes, 0, Qt::AlignVCenter);
    auto *tools = new QWidget;
    tools->setObjectName(u"reader-top-bar-tools"_s);
    auto *toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(2);
    // The leading stretch pushes the tools to the far end while there is room and shrinks to
    // nothing when there is not.
    toolRow->addStretch(1);
    m_contents = makeButton(u"reader-contents"_s, [this] {
        if (m_actions.contents)
            m_actions.contents();
    });
    m_addBookmark = makeButton(u"reader-add-bookmark"_s, [this] {
        if (m_actions.addBookmark)
            m_actions.addBookmark();
    });
    m_bookmarks = makeButton(u"reader-bookmarks"_s, [this] {
        if (m_actions.bookmarks)
            m_actions.bookmarks();
    });
    m_search = makeButton(u"reader-search"_s, [this] {
        if (m_actions.search)
            m_actions.search();
    });
    m_pdf = makeButton(u"reader-export-pdf"_s, [this] {
        if (m_actions.exportPdf)
            m_actions.exportPdf();
    });
    m_docx = makeButton(u"reader-export-docx"_s, [this] {
        if (m_actions.exportDocx)
            m_actions.exportDocx();
    });
    m_pageImage = makeButton(u"reader-save-page-image"_s, [this] {
        if (m_actions.savePageImage)
            m_actions.savePageImage();
    });
    // This is the order on screen, not the order of creation above. Adding the buttons also gives
    // them their parent, as makeButton sets none.
    for (QToolButton *button : {m_pageImage, m_pdf, m_docx, m_contents, m_addBookmark, m_bookmarks, m_search})
        toolRow->addWidget(button);
    // Sideways scrolling, never a second line, when the window is narrow.
    auto *scroller = new QScrollArea;
    scroller->setObjectName(u"reader-top-bar-tools-scroll"_s);
    scroller->setFrameShape(QFrame::NoFrame);
    // Resizable lets the tools fill a wide viewport, which the leading stretch needs; a viewport
    // narrower than the row's minimum scrolls instead.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setStyleSheet(
        u"QScrollArea { background: transparent; }"
        " QScrollArea > QWidget > QWidget { background: transparent; }"
        " QScrollBar:horizontal { height: 4px; background: transparent; }"
        " QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 110); border-radius: 2px; }"
        " QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"_s);
    tools->setAutoFillBackground(false);
    scroller->setWidget(tools);
    // Taken only once the row is filled: the buttons are fixed at 40 and the margins are 0, so the
    // height is 40. Left alone, the scroll area would claim a height of its own.
    scroller->setFixedHeight(tools->sizeHint().height());
    second->addWidget(scroller, 1);
    column->addLayout(second);

    setChild(content);
    // Comes last because refresh touches the buttons, the rule, the title and the capsule, which
    // must exist by then. It shows the default Look until the owner sends one.
    refresh();
}

// Makes a flat 40-pixel button with no parent, icon or tooltip yet: the layout supplies the first
// and refresh the others.
QToolButton *ReaderTopBar::makeButton(const QString &name, std::function<void()> action)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, button, std::move(action));
    return button;
}

// Takes the whole Look, not a change to it: a field left at its default switches that state off.
void ReaderTopBar::setLook(const Look &look)
{
    m_look = look;
    refresh();
}

void ReaderTopBar::refresh()
{
    const DiscoveryColors colours = DiscoveryColors::of(this);
    const QColor ink = colours.text();
    const QColor accent = colours.accent();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const struct {
        QToolButton *button;
        char16_t icon;
        const QString &tooltip;
        bool active;
    } buttons[] = {
        // The back arrow points to where the reading came from: right in a right-to-left layout.
        {m_back, rightToLeft ? MaterialIcons::arrowForward : MaterialIcons::arrowBack, ReaderTexts::back, false},
        {m_settings, MaterialIcons::settings, ReaderTexts::settings, false},
        {m_contents, MaterialIcons::toc, ReaderTexts::contents, m_look.contentsOpen},
        {m_addBookmark, MaterialIcons::bookmarkAdd, ReaderTexts::addBookmark, false},
        {m_bookmarks, MaterialIcons::bookmarks, ReaderTexts::bookmarks, m_look.bookmarksOpen},
        {m_search, MaterialIcons::search, m_look.canEdit ? ReaderTexts::searchAndReplaceBook : ReaderTexts::searchBook,
            m_look.searchOpen},
    };
    for (const auto &entry : buttons) {
        entry.button->setIcon(AuthIcons::glyphIcon(entry.icon, entry.active ? accent : ink, 22));
        const QString tooltip = ZazeTextTransformer::transform(this, entry.tooltip);
        entry.button->setToolTip(tooltip);
        entry.button->setAccessibleName(tooltip);
        // Must come before setChecked, which does nothing on a button that is not checkable. A
        // click toggles a checkable button by itself, and the next refresh brings the mark back in
        // line with m_look.
        entry.button->setCheckable(
            entry.button != m_back && entry.button != m_settings && entry.button != m_addBookmark);
        entry.button->setChecked(entry.active);
    }
    // This one flag governs both the PDF and the DOCX button; the page image button does not
    // depend on it.
    m_pdf->setVisible(m_look.showPdfExport);
    // The bar does not derive exportBusy from the exporting flags, so the owner sets both. With
    // exportingPdf and exportBusy on, the PDF button shows the ring and all three export buttons
    // are disabled.
    m_pdf->setEnabled(!m_look.exportBusy);
    m_pdf->setIcon(m_look.exportingPdf ? busyRing(accent) : AuthIcons::glyphIcon(MaterialIcons::pictureAsPdf, ink, 22));
    const QString pdfTooltip = ZazeTextTransformer::transform(this, BookEditingTexts::pdfButtonTooltip);
    m_pdf->setToolTip(pdfTooltip);
    m_pdf->setAccessibleName(pdfTooltip);
    m_docx->setVisible(m_look.showPdfExport);
    m_docx->setEnabled(!m_look.exportBusy);
    m_docx->setIcon(m_look.exportingDocx ? busyRing(accent) : AuthIcons::glyphIcon(MaterialIcons::article, ink, 22));
    const QString docxTooltip = ZazeTextTransformer::transform(this, BookEditingTexts::docxButtonTooltip);
    m_docx->setToolTip(docxTooltip);
    m_docx->setAccessibleName(docxTooltip);
    m_pageImage->setEnabled(!m_look.exportBusy);
    m_pageImage->setIcon(
        m_look.savingPageImage ? busyRing(accent) : AuthIcons::glyphIcon(MaterialIcons::share, ink, 22));
    const QString pageImageTooltip = ZazeTextTransformer::transform(this, BookEditingTexts::pageImageTooltip);
    m_pageImage->setToolTip(pageImageTooltip);
    m_pageImage->setAccessibleName(pageImageTooltip);
    QColor rule = ink;
    rule.setAlphaF(0.12);
    // HexArgb keeps the 12 percent opacity, which a plain colour name would drop.
    m_rule->setStyleSheet(u"background: %1;"_s.arg(rule.name(QColor::HexArgb)));
    // Copies the current style and changes only the colour, so the size, weight and line height
    // from the constructor stay.
    m_title->setBaseStyle([&] {
        TextStyle style = *m_title->baseStyle();
        style.color = ink;
        return style;
    }());
    m_modes->setPageMode(m_look.pageMode);
    m_modes->refresh();
}
