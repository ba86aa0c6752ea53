#pragma once

#include "app/services/zaze2kz_ctc_decoder.h"
#include "app/services/zaze2kz_encoder.h"
#include "app/services/zaze2kz_model.h"

#include <QByteArrayView>
#include <memory>

// The on-device Zaze-to-Cyrillic converter's engine: the model bundle's tables, the encoder that turns a window of
// text into log-probability rows, and the CTC decoder that reads them. Loaded once per process; the tables are
// read-only, the encoder's and decoder's buffers are reused by every call, so one engine serves one thread.
class Zaze2KzCtcEngine {
public:
    // Decodes the gzip asset, then loads it as fromRawBytes does. Throws FormatError or std::out_of_range.
    static std::unique_ptr<Zaze2KzCtcEngine> fromGzipBytes(QByteArrayView bytes);
    // Loads a model bundle. Throws FormatError with the format's message, or std::out_of_range on a read past the
    // end; no partial engine is ever returned.
    static std::unique_ptr<Zaze2KzCtcEngine> fromRawBytes(QByteArrayView bytes);

    explicit Zaze2KzCtcEngine(Zaze2KzModel model);
    Zaze2KzCtcEngine(const Zaze2KzCtcEngine &) = delete;
    Zaze2KzCtcEngine &operator=(const Zaze2KzCtcEngine &) = delete;

    const Zaze2KzModel &model() const { return m_model; }
    Zaze2KzEncoder &encoder() { return m_encoder; }
    Zaze2KzCtcDecoder &ctc() { return m_ctc; }

private:
    const Zaze2KzModel m_model; // before the members that keep a reference to it
    Zaze2KzEncoder m_encoder;
    Zaze2KzCtcDecoder m_ctc;
};
