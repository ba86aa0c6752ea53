/*
 * Builds the engine in one chain: unzip the asset, parse the bytes into a model, and move that
 * into the engine.
 */
#include "app/services/zaze2kz_ctc_engine.h"

#include "app/services/zaze2kz_bundle_reader.h"
#include "app/services/zaze2kz_gunzip_io.h"

std::unique_ptr<Zaze2KzCtcEngine> Zaze2KzCtcEngine::fromGzipBytes(QByteArrayView bytes)
{
    return fromRawBytes(gunzipZaze2KzBundle(bytes));
}

std::unique_ptr<Zaze2KzCtcEngine> Zaze2KzCtcEngine::fromRawBytes(QByteArrayView bytes)
{
    return std::make_unique<Zaze2KzCtcEngine>(Zaze2KzBundleReader::readModel(bytes));
}

// Encoder and decoder take m_model, because the parameter is already moved from.
Zaze2KzCtcEngine::Zaze2KzCtcEngine(Zaze2KzModel model)
    : m_model(std::move(model))
    , m_encoder(m_model)
    , m_ctc(m_model)
{
}
