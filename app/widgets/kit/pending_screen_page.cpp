/*
 * Builds a centred placeholder from a screen name. The name is looked up in a fixed table for a
 * Kazakh title, which is shown above a fixed sentence and a back button; the raw name is only
 * stored for screenName().
 */
#include "app/widgets/kit/pending_screen_page.h"

#include "app/widgets/kit/navigator.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

const QString kNotAvailableYet = QStringLiteral("Бұл бөлім әзірге қолжетімсіз.");
const QString kBack = QStringLiteral("Артқа");
const QString kComingSection = QStringLiteral("Жаңа бөлім");

// The reader sees what is coming in Kazakh; the screen's class name stays the page's key.
const std::pair<const char16_t *, const char16_t *> kTitles[] = {
    {u"PurchasedCoursesScreen", u"Сатып алынған курстар"},
    {u"LessonPlayerScreen", u"Сабақ"},
    {u"CourseDetailScreen", u"Курс туралы"},
    {u"BookDownloadScreen", u"Кітапты жүктеу"},
    {u"AdminSupportInboxScreen", u"Қолдау хаттары"},
    {u"SupportChatScreen", u"Қолдау қызметімен чат"},
    {u"ArticleEditorScreen", u"Мақала редакторы"},
    {u"MediaHubScreen", u"Медиа орталығы"},
    {u"KazakhSongsPlayerScreen", u"Қазақ әндері"},
    {u"AiHubScreen", u"Жасанды интеллект"},
    {u"VideoDubScreen", u"Видео-кескін аудару"},
};

} // namespace

PendingScreenPage::PendingScreenPage(QString screenName, QWidget *parent)
    : QWidget(parent)
    , m_screenName(std::move(screenName))
{
    setObjectName(QStringLiteral("pending-screen-page"));
    auto *layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height, which keeps the three widgets in
    // the middle.
    layout->addStretch();
    auto *name = new QLabel(this);
    name->setObjectName(QStringLiteral("pending-screen-name"));
    ScriptTexts::setText(name, title(m_screenName));
    name->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(this);
    text->setAlignment(Qt::AlignCenter);
    ScriptTexts::setText(text, kNotAvailableYet);
    auto *back = new QPushButton(this);
    back->setObjectName(QStringLiteral("pending-screen-back"));
    ScriptTexts::setText(back, kBack);
    // When no navigator pops the page, closePage() closes it only if it is a window of its own.
    connect(back, &QPushButton::clicked, this, [this] { Navigator::closePage(this); });
    layout->addWidget(name);
    layout->addWidget(text);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch();
}

QString PendingScreenPage::title(const QString &screenName)
{
    // The match is exact and case-sensitive: "LessonPlayerScreen" gives "Сабақ", while
    // "lessonPlayerScreen" or an empty name falls through to the general title.
    for (const auto &[screen, title] : kTitles) {
        if (screenName == QStringView(screen))
            return QString::fromUtf16(title);
    }
    return kComingSection;
}
