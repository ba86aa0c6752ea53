/*
 * Gets a speech model ready in stages, each running the one before it: acquire takes a lease,
 * select hands the leased model to the recogniser, prepare warms it up. A stop is noticed only
 * between awaits, through the reports. A false result can still leave the lease held, so release
 * has to follow every run.
 */
#include "app/controllers/secretary/ai_voice_speech_model.h"

#include "app/utils/speech_models/ai_secretary_presentation.h"

using namespace Qt::StringLiterals;

QCoro::Task<bool> AiVoiceSpeechModel::isReady()
{
    if (m_recogniser->isPrepared())
        co_return true;
    // The local copy keeps the models alive while this coroutine is suspended.
    const std::shared_ptr<AiVoiceModels> models = m_models;
    co_return co_await models->isModelReady();
}

QCoro::Task<bool> AiVoiceSpeechModel::acquire(Reports reports)
{
    const std::shared_ptr<AiVoiceModels> models = m_models;
    std::exception_ptr acquireFailure;
    try {
        m_lease = co_await models->acquireModel();
    } catch (...) {
        // co_await is not allowed inside a catch block, so the failure is kept and dealt with
        // below.
        acquireFailure = std::current_exception();
    }
    if (acquireFailure) {
        // With a model installed, installing cannot cure the failure, so the caller gets it.
        if (models->hasInstalledModel())
            std::rethrow_exception(acquireFailure);
        // A prepared recogniser needs no install: the result is true without a lease, and select
        // then skips selectModel.
        if (!m_recogniser->isPrepared()) {
            bool failed = false;
            try {
                QCoro::Task<> installing = models->ensureInstalled(reports.status, reports.installProgress);
                co_await std::move(installing);
                if (reports.stopped())
                    co_return false;
                m_lease = co_await models->acquireModel();
                reports.installed();
            } catch (...) {
                failed = true;
            }
            if (failed) {
                if (reports.stopped())
                    co_return false;
                const std::optional<QString> lastError = models->lastError();
                reports.installFailed(lastError
                        ? AiSecretaryPresentation::error(*lastError)
                        : u"Қажетті файлдар жүктелмеді. Интернет байланысын тексеріп, қайта көріңіз."_s);
                co_return false;
            }
        }
    }
    co_return !reports.stopped();
}

QCoro::Task<bool> AiVoiceSpeechModel::select(Reports reports)
{
    // Named tasks only: see CONTRIBUTING.md on awaiting in a condition.
    QCoro::Task<bool> acquiring = acquire(reports);
    const bool acquired = co_await std::move(acquiring);
    if (!acquired)
        co_return false;
    if (m_lease) {
        QCoro::Task<> selecting = m_recogniser->selectModel(m_lease->model);
        co_await std::move(selecting);
    }
    co_return true;
}

QCoro::Task<bool> AiVoiceSpeechModel::prepare(Reports reports)
{
    QCoro::Task<bool> selecting = select(reports);
    const bool selected = co_await std::move(selecting);
    if (!selected || reports.stopped())
        co_return false;
    reports.warmingUp();
    QCoro::Task<> warming = m_recogniser->warmUp(reports.status);
    co_await std::move(warming);
    co_return !reports.stopped();
}

QCoro::Task<> AiVoiceSpeechModel::release()
{
    // The member is emptied before the await, so a second release during the closing finds no
    // lease and closes nothing twice.
    const std::optional<AiVoiceModels::Lease> lease = std::exchange(m_lease, std::nullopt);
    if (!lease || !lease->close)
        co_return;
    const std::function<QCoro::Task<>()> close = lease->close;
    QCoro::Task<> closing = close();
    co_await std::move(closing);
}
