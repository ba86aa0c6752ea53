#pragma once

#include "app/models/account/legal_document_content.h"

#include <QUrl>
#include <QWidget>
#include <functional>

// One of the two built-in legal documents: the title card, the numbered sections and, for the terms of use with
// an address set, the button that opens the platform vendor's licence in the browser.
class LegalDocumentScreen : public QWidget {
    Q_OBJECT

public:
    // Asks the desktop to open an address; false when it could not.
    using UriOpener = std::function<bool(const QUrl &address)>;

    struct Options {
        UriOpener openUri; // null: no address opens
        QString vendorLicenceUrl; // empty: no licence button
    };

    LegalDocumentScreen(LegalDocumentType type, Options options, QWidget *parent = nullptr);

    const LegalDocumentContent &content() const { return m_content; }
    // Opens an https address outside the program; any other address, or a failed open, says so for 4 s.
    void openExternalUri(const QUrl &address);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildBody();
    void fillBody(QWidget *list);

    LegalDocumentContent m_content;
    Options m_options;
};
