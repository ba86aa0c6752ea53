#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class ApiConfig;
class HttpClient;
class TokenStore;

// Sends a book's changed segments document, with the pictures added while editing, back to the server in one
// multipart POST, and turns a refusal into a Kazakh message. The identifier and the address are checked, and
// the token read, before anything is sent. Keeps no state between calls.
class BookContentUploadService {
public:
    struct Context {
        HttpClient &client;
        const ApiConfig &api;
        // Null: the process's token store.
        TokenStore *tokens = nullptr;
    };

    explicit BookContentUploadService(Context context);

    // Fields "bookId" and "replace", the document as "segments" under fileName, then each listed picture that
    // still exists as "images" under its base name. Throws BookDocumentSecurityException for a bad identifier or
    // address, BookContentUploadException for a missing token or a refusal (any status outside 2xx, redirects
    // included: none is followed), and the client's errors as they come.
    QCoro::Task<> uploadBookContent(QString bookId, QStringList imageFiles, QString fileName, QByteArray segments);

    // The message for a status outside 2xx.
    static QString messageForStatus(int status);

private:
    Context m_context;
};
