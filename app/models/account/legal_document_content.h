#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The two legal documents the application carries as text, in this order.
enum class LegalDocumentType { privacyPolicy, termsOfUse };

// A numbered section: its heading begins with the number, a full stop and a space.
struct LegalSection {
    QString heading;
    QStringList paragraphs;
};

struct LegalDocumentContent {
    QString title;
    QString updated;
    QString intro; // empty: not shown
    QList<LegalSection> sections;
    std::optional<QString> linkLabel = std::nullopt;
    std::optional<QUrl> linkAddress = std::nullopt;
};

// The built-in document of the type. The terms of use link to `vendorLicenceUrl`, which they carry only when it
// parses as an absolute address.
LegalDocumentContent legalDocumentContent(LegalDocumentType type, const QString &vendorLicenceUrl);
