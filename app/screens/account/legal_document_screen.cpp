/*
 * Shows one legal document as a scrolling page: an app bar with a back button, a title card, the
 * sections and, where the content has one, a link button. The constructor takes the text from
 * legalDocumentContent, builds an empty scrolling body, places it under the page and only then
 * fills it. A press on the link goes through openExternalUri, which checks the address before
 * handing it to the opener in the options.
 */
#include "app/screens/account/legal_document_screen.h"

#include "app/platform/files/desktop_url_opener.h"
#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/account/legal_document_texts.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// m_content reads the licence address from `options` before that is moved into m_options, so
// m_content must stay declared ahead of it.
LegalDocumentScreen::LegalDocumentScreen(LegalDocumentType type, Options options, QWidget *parent)
    : QWidget(parent)
    , m_content(legalDocumentContent(type, options.vendorLicenceUrl))
    , m_options(std::move(options))
{
    setObjectName(type == LegalDocumentType::privacyPolicy ? u"legal-privacy-policy"_s : u"legal-terms-of-use"_s);
    const DiscoveryColors colors = DiscoveryColors::of(parent);
    auto *appBar = new QWidget;
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(12);
    auto *back = new GlassIconButton(
        QString(), [this] { Navigator::closePage(this); }, LegalDocumentTexts::back);
    back->setIcon(AuthIcons::glyph(AuthIcons::arrowBack), AuthIcons::families());
    back->setObjectName(u"legal-back-button"_s);
    bar->addWidget(back);
    TextStyle titleStyle = AppTheme::forDarkMode(colors.dark()).text.titleLarge;
    titleStyle.color = colors.text();
    auto *title = new ZazeText(m_content.title, titleStyle);
    title->setObjectName(u"legal-app-bar-title"_s);
    bar->addWidget(title, 1, Qt::AlignVCenter);
    QWidget *body = buildBody();
    auto *scaffold = new GlassScaffold({.appBar = appBar, .body = body}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
    // The list is looked up by the name buildBody gives it. The two strings must match, or
    // findChild returns null and there is nothing to fill.
    fillBody(body->findChild<QWidget *>(u"legal-document-body"_s));
    // The title and the back button were made before they had a place under the page, so their
    // texts are brought up to date here.
    ScriptTexts::refresh(this);
}

QWidget *LegalDocumentScreen::buildBody()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"legal-document-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so long text wraps rather than running off to the
    // side, where no scroll bar would reach it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selector goes from the area through its viewport to the list, letting the page's
    // background show through.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *list = new QWidget;
    list->setObjectName(u"legal-document-body"_s);
    scroll->setWidget(list);
    return scroll;
}

// Filled once the list has its place under the page, so that every text finds the reader's script at once.
void LegalDocumentScreen::fillBody(QWidget *list)
{
    const DiscoveryColors colors = DiscoveryColors::of(parentWidget());
    const AppTheme &theme = AppTheme::forDarkMode(colors.dark());
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(20, 20, 20, 28);
    column->setSpacing(12);
    // Takes the style by value, so the shared theme stays unchanged. An empty weight keeps the
    // theme's own: the headings pass 800, the body text passes {}.
    auto styled = [&](TextStyle style, std::optional<int> weight, QColor color) {
        if (weight)
            style.fontWeight = *weight;
        style.color = color;
        return style;
    };

    auto *card = new QFrame;
    card->setObjectName(u"legal-title-card"_s);
    // The selector names this frame, so its border and background do not spread to the texts
    // inside. HexArgb keeps the colours' transparency, which the plain name() would drop.
    card->setStyleSheet(u"QFrame#legal-title-card { background: %1; border: 1px solid %2; border-radius: 20px; }"_s.arg(
        colors.panelBackground().name(QColor::HexArgb), colors.panelBorder().name(QColor::HexArgb)));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(18, 18, 18, 18);
    cardColumn->setSpacing(8);
    auto *heading = new ZazeText(m_content.title, styled(theme.text.titleLarge, 800, colors.text()));
    heading->setObjectName(u"legal-heading"_s);
    cardColumn->addWidget(heading);
    auto *updated = new ZazeText(
        LegalDocumentTexts::updatedPrefix + m_content.updated, styled(theme.text.bodySmall, {}, Qt::gray));
    updated->setObjectName(u"legal-updated"_s);
    cardColumn->addWidget(updated);
    // Without an introduction no widget is made, so the card has no empty line or extra spacing.
    if (!m_content.intro.isEmpty()) {
        auto *intro = new ZazeText(m_content.intro, styled(theme.text.bodyMedium, {}, colors.text()));
        intro->setObjectName(u"legal-intro"_s);
        cardColumn->addWidget(intro);
    }
    column->addWidget(card);

    TextStyle paragraphStyle = styled(theme.text.bodyMedium, {}, colors.text());
    paragraphStyle.height = 1.55;
    for (const LegalSection &section : m_content.sections) {
        // Adds to the column's own spacing: 12 + 6 = 18 pixels stand before a section heading,
        // against 12 between its paragraphs.
        column->addSpacing(6);
        auto *sectionHeading = new ZazeText(section.heading, styled(theme.text.titleMedium, 800, colors.text()));
        sectionHeading->setObjectName(u"legal-section-heading"_s);
        column->addWidget(sectionHeading);
        for (const QString &paragraph : section.paragraphs) {
            auto *text = new ZazeText(paragraph, paragraphStyle);
            text->setObjectName(u"legal-paragraph"_s);
            column->addWidget(text);
        }
    }
    // The button needs both a label and an address; with only one of them the document ends after
    // its sections.
    if (m_content.linkLabel && m_content.linkAddress) {
        column->addSpacing(8);
        const QUrl address = *m_content.linkAddress;
        auto *link = new QPushButton(AuthIcons::glyphIcon(AuthIcons::openInNew, Qt::white), QString());
        ScriptTexts::setText(link, *m_content.linkLabel);
        link->setObjectName(u"legal-document-link-button"_s);
        link->setFixedHeight(52);
        link->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 14px; "
                            u"font-weight: 700; padding: 0 18px; }"_s.arg(colors.accent().name(QColor::HexArgb)));
        connect(link, &QPushButton::clicked, this, [this, address] { openExternalUri(address); });
        column->addWidget(link);
    }
    // Takes up the spare height, so a short document stays at the top instead of spreading out.
    column->addStretch();
}

void LegalDocumentScreen::showEvent(QShowEvent *event)
{
    ScriptTexts::refresh(this); // the button was labelled before the page had its settings
    QWidget::showEvent(event);
}

// The checks run left to right and the opener comes last, so it is never called for a refused
// address: "http" or "mailto" stops at the scheme, and an https address without a host stops at
// the next test. An empty openUri counts as a failure rather than being called, which would throw.
void LegalDocumentScreen::openExternalUri(const QUrl &address)
{
    // Only web pages leave the program: a file, script or other scheme could run or reveal something local.
    const bool opened = address.isValid() && address.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0
        && !address.host().isEmpty() && m_options.openUri && m_options.openUri(address);
    // A refused address and an opener that returns false give the same message. It is skipped if
    // the page was popped in the meantime.
    if (!opened && !Navigator::isPopped(this))
        showInfoSnackBar(this, LegalDocumentTexts::openFailed, std::nullopt, 4s);
}
