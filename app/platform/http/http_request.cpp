/*
 * Fills in the parts of a request that need a matching header: a byte range, a multipart body or a
 * JSON body.
 */
#include "app/platform/http/http_request.h"

#include "app/platform/http/multipart_body.h"

#include <QIODevice>

// setRange(0, 499) sends "bytes=0-499", which is 500 bytes; setRange(500) sends "bytes=500-".
void HttpRequest::setRange(qint64 first, std::optional<qint64> last)
{
    QByteArray value = "bytes=" + QByteArray::number(first) + '-';
    if (last)
        value += QByteArray::number(*last);
    headers.set("Range", value);
}

void HttpRequest::setMultipart(const MultipartBody &multipart)
{
    if (multipart.readsFiles()) {
        body.clear();
        // The opener shares this copy, so it can be called again for another send after the
        // caller's own object is gone.
        auto shared = std::make_shared<const MultipartBody>(multipart);
        bodyStream = BodyStream {[shared] { return shared->openStream(); }, multipart.size()};
    } else {
        // A bodyStream takes the place of body, so one left from an earlier call must go.
        bodyStream.reset();
        body = multipart.encode();
    }
    headers.set("Content-Type", multipart.contentType());
}

void HttpRequest::setJsonBody(QByteArray json)
{
    body = std::move(json);
    headers.set("Content-Type", "application/json");
}
