#include "app/utils/cyrillic_to_zaze/kz2zaze_converter.h"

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

void ensureInitialized()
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

QString convertSteps(const QString &text)
{
    if (text.isEmpty())
        return text;
    ZazeTextFlow flow(text); // the steps hand the text on in this thread's buffers: one string at the end
    Kz2ZazePreProcessor::run(flow);
    Kz2ZazeLetterConverter::run(flow);
    Kz2ZazePostProcessor::run(flow);
    return flow.toString();
}

} // namespace

namespace kz2zazeConverter {

QString convert(const QString &text)
{
    if (text.isEmpty())
        return text;
    try {
        ensureInitialized();
        return convertSteps(text);
    } catch (const std::exception &error) {
        return failure(error);
    }
}

QString convertKazakhOnly(const QString &text)
{
    if (text.isEmpty())
        return text;
    try {
        ensureInitialized();
        return Kz2ZazeKazakhOnly::convert(text, &convertSteps);
    } catch (const std::exception &error) {
        return failure(error);
    }
}

} // namespace kz2zazeConverter
