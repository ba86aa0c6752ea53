#pragma once

#include "app/platform/http/http_request.h"

#include <QStringView>
#include <QUrl>

// Which reads may leave the primary base for a read server, and in what form (the routing client's rules).
namespace readServerRule {

// "/api/books", "/api/course" (each optionally with one identifier) and the catalogue lists, any case, one
// trailing "/" allowed.
bool isRegionalCatalogPath(QStringView path);
// Book, media, model and update downloads and the files under "/downloads/" and "/uploads/", any case.
bool isRegionalDownloadPath(QStringView path);
// A request with credentials ("authorization" or "cookie") only over HTTPS and only for a regional catalogue or
// download path; update and model paths never over plain HTTP; otherwise any http(s) target.
bool canSendToReadServer(const HttpRequest &request, const QUrl &target);
// The request aimed at the target; for a plain-HTTP target without the credential and identity headers.
HttpRequest copyRequest(const HttpRequest &request, const QUrl &target);

} // namespace readServerRule
