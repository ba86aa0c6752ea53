#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The bytes as one gzip member (RFC 1952), for files other programs read with zcat.
QByteArray gzipCompress(QByteArrayView bytes);
