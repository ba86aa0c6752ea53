#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_kazakh_only.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_letter_converter.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_post_processor.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_pre_processor.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"
#include "app/utils/cyrillic_to_zaze/zaze_text_flow.h"

#include <exception>

namespace {
QString failure(const std::exception &error)
{
    return QStringLiteral("Error: ") + QString::fromUtf8(error.what());
}
} // namespace

QString Kz2ZazeService::kz2zaze(const QString &text)
{
    if (text.isEmpty())
        return text;
    try {
        ensureInitialized();
        return convert(text);
    } catch (const std::exception &error) {
        return failure(error);
    }
}

QString Kz2ZazeService::kz2zazeKazakhOnly(const QString &text)
{
    if (text.isEmpty())
        return text;
    try {
        ensureInitialized();
        return Kz2ZazeKazakhOnly::convert(text, &Kz2ZazeService::convert);
    } catch (const std::exception &error) {
        return failure(error);
    }
}

void Kz2ZazeService::ensureInitialized()
{
    // Each table is a function-local static, built once under the compiler's guard; touching them here keeps
    // the cost of building out of the middle of a conversion.
    static const bool initialized = [] {
        Kz2ZazeTables::instance();
        Kz2ZazePreProcessor::specialWordsReplacer();
        Kz2ZazePostProcessor::postFixReplacer();
        return true;
    }();
    Q_UNUSED(initialized);
}

QString Kz2ZazeService::convert(const QString &text)
{
    if (text.isEmpty())
        return text;
    ZazeTextFlow flow(text); // the steps hand the text on in this thread's buffers: one string at the end
    Kz2ZazePreProcessor::run(flow);
    Kz2ZazeLetterConverter::run(flow);
    Kz2ZazePostProcessor::run(flow);
    return flow.toString();
}
