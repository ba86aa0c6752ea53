// zelmora-tool gallery: draws every piece of the glass kit and the three snack bars into PNG files, in the
// light, dark and high-contrast looks and in Cyrillic and Zaze, so that they can be looked at side by side.
#include "app/platform/asset_bundle.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_theme.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/discovery_backdrop.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/glass_action_bar.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/shell/widget_snapshot.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tool_command.h"

#include <QDir>
#include <QHBoxLayout>
#include <QList>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qreal kPixelRatio = 2;

// The display settings the pictures are drawn under.
class GallerySettings : public DisplaySettings {
public:
    GallerySettings(bool dark, bool zaze)
        : m_dark(dark)
        , m_zaze(zaze)
    {
    }
    bool isDarkMode() const override { return m_dark; }
    bool useZaze() const override { return m_zaze; }
    bool isLoaded() const override { return true; }

private:
    bool m_dark;
    bool m_zaze;
};

struct Look {
    const char *name;
    bool dark;
    bool reducedTransparency;
};
const Look kLooks[] = {{"light", false, false}, {"dark", true, false}, {"contrast", false, true}};

struct Script {
    const char *name;
    bool zaze;
};
const Script kScripts[] = {{"cyrillic", false}, {"zaze", true}};

// One picture: the backdrop with a piece on it, as high as the piece needs or of a fixed height.
class Page : public DiscoveryBackdrop {
public:
    Page(DisplaySettings &settings, bool rightToLeft, int fixedHeight)
        : m_fixedHeight(fixedHeight)
    {
        DisplaySettings::provide(this, &settings);
        setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        setPalette(AppTheme::light().palette());
        auto *content = new QWidget;
        m_column = new QVBoxLayout(content);
        m_column->setContentsMargins(24, 24, 24, 24);
        m_column->setSpacing(16);
        setChild(content);
    }

    void add(QWidget *piece, Qt::Alignment alignment = {}) { m_column->addWidget(piece, 0, alignment); }
    void add(QLayout *row) { m_column->addLayout(row); }
    // For pieces that bring their own page.
    void removeMargins() { m_column->setContentsMargins(0, 0, 0, 0); }
    int fixedHeight() const { return m_fixedHeight; }

    QSize sizeHint() const override
    {
        return m_fixedHeight > 0 ? QSize(DiscoveryBackdrop::sizeHint().width(), m_fixedHeight)
                                 : DiscoveryBackdrop::sizeHint();
    }
    bool hasHeightForWidth() const override { return m_fixedHeight == 0 && DiscoveryBackdrop::hasHeightForWidth(); }

private:
    QVBoxLayout *m_column;
    int m_fixedHeight;
};

// What the samples are drawn with: the settings of the picture and the colours a screen would pick for them.
// Glass follows dark mode, so texts on it do too; panels and the app bar's white glass stay light, and texts on
// them keep the theme's dark ink.
struct Sample {
    Page &page;
    bool dark;

    QColor ink(bool onLight = false) const { return QColor::fromRgba(dark && !onLight ? 0xFFEDF2E9 : 0xFF23382E); }

    ZazeText *text(const QString &text, TextStyle style, bool onLight) const
    {
        style.color = ink(onLight);
        return new ZazeText(text, style);
    }
    // A label on a gradient button, which gives it its colour and size.
    static ZazeText *label(const QString &text) { return new ZazeText(text); }
    ZazeText *body(const QString &text, bool onLight = false) const
    {
        return this->text(text, AppTheme::light().text.bodyMedium, onLight);
    }
    ZazeText *title(const QString &text, bool onLight = false) const
    {
        return this->text(text, AppTheme::light().text.titleLarge, onLight);
    }
};

struct Item {
    const char *name;
    int width;
    // Zero: as high as the piece needs.
    int height;
    std::function<void(const Sample &)> build;
};

const QStringList kTabs {u"Барлығы"_s, u"Кітаптар"_s, u"Аудиокітаптар"_s, u"Мақалалар"_s};

QWidget *bookPanel(const Sample &s, const QString &title, const QString &line)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(s.title(title, true));
    layout->addWidget(s.body(line, true));
    return new AppPanel(column);
}

void scaffold(const Sample &s)
{
    s.page.removeMargins();
    auto *appBar = new QWidget;
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(12);
    bar->addWidget(new GlassIconButton(
        u"←"_s, [] {}, u"Артқа"_s));
    bar->addWidget(s.title(u"Менің кітапханам"_s, true), 1, Qt::AlignVCenter);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new GlassTabHeader(new GlassTabBar(kTabs)));
    auto *books = new QVBoxLayout;
    books->setContentsMargins(16, 0, 16, 0);
    books->setSpacing(12);
    books->addWidget(bookPanel(s, u"Абай жолы"_s, u"Мұхтар Әуезов · 2 том, 1 456 бет"_s));
    books->addWidget(bookPanel(s, u"Қан мен тер"_s, u"Әбдіжәміл Нұрпейісов · 1970 жыл"_s));
    column->addLayout(books);
    column->addStretch();

    auto *gradient = new GradientButton([] {}, Sample::label(u"Оқуды жалғастыру"_s));
    auto *nav = new GlassActionBar(s.body(u"Соңғы оқылған: 12-тарау"_s), {gradient});
    auto *fab = new GlassIconButton(
        u"+"_s, [] {}, u"Кітап қосу"_s);
    s.page.add(
        new GlassScaffold({.appBar = appBar, .body = body, .bottomNavigationBar = nav, .floatingActionButton = fab}));
}

void actionBar(const Sample &s)
{
    s.page.add(new GlassActionBar(s.body(u"3 кітап таңдалды"_s),
        {new GradientButton([] {}, Sample::label(u"Жүктеп алу"_s)),
            new GradientButton(nullptr, Sample::label(u"Өшіру"_s))}));
}

void panels(const Sample &s)
{
    s.page.add(new AppPanel(s.body(u"Бүгін 25 бет оқыдыңыз"_s, true)));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(s.title(u"Күнделікті мақсат"_s, true));
    layout->addWidget(s.body(u"Мақсатыңызға жету үшін тағы 15 минут оқу керек. Кешкі 21:00-де еске саламыз."_s, true));
    s.page.add(new AppPanel(column));
}

void chips(const Sample &s)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new AppInfoChip(u"12 тарау"_s, u"★"_s, s.ink()));
    row->addWidget(new AppInfoChip(u"4 сағат 20 минут"_s, u"♪"_s, s.ink()));
    row->addStretch();
    s.page.add(row);
}

void numbers(const Sample &s)
{
    s.page.add(s.title(u"Кітап 2024 жылы жарық көрді"_s));
    s.page.add(s.body(u"Оқырмандар саны: 1 234 567. Бағасы 2 500 теңге, 3-басылым."_s));
}

// The snack bars float at the bottom of their page, where their messenger places them at once.
void snackBar(const Sample &s, const std::function<void(QWidget *)> &show)
{
    show(&s.page);
}

const Item kItems[] = {
    {"scaffold", 400, 640, scaffold},
    {"tab-bar", 480, 0, [](const Sample &s) { s.page.add(new GlassTabBar(kTabs)); }},
    {"tab-bar-compact", 360, 0, [](const Sample &s) { s.page.add(new GlassTabBar(kTabs)); }},
    {"tab-header", 480, 0, [](const Sample &s) { s.page.add(new GlassTabHeader(new GlassTabBar(kTabs))); }},
    {"tab-header-compact", 360, 0, [](const Sample &s) { s.page.add(new GlassTabHeader(new GlassTabBar(kTabs))); }},
    {"action-bar", 800, 0, actionBar},
    {"action-bar-compact", 400, 0, actionBar},
    {"icon-button", 160, 0,
        [](const Sample &s) {
            auto *row = new QHBoxLayout;
            row->addWidget(new GlassIconButton(
                u"←"_s, [] {}, u"Артқа"_s));
            row->addWidget(new GlassIconButton(
                u"☰"_s, [] {}, u"Мәзір"_s));
            row->addStretch();
            s.page.add(row);
        }},
    {"script-toggle", 160, 0, [](const Sample &s) { s.page.add(new DiscoveryScriptToggle, Qt::AlignLeft); }},
    {"panel", 400, 0, panels},
    {"info-chip", 400, 0, chips},
    {"icon-badge", 160, 0, [](const Sample &s) { s.page.add(new AppIconBadge(u"♪"_s), Qt::AlignLeft); }},
    {"gradient-button", 400, 0,
        [](const Sample &s) { s.page.add(new GradientButton([] {}, Sample::label(u"Оқуды бастау"_s))); }},
    {"gradient-button-disabled", 400, 0,
        [](const Sample &s) { s.page.add(new GradientButton(nullptr, Sample::label(u"Оқуды бастау"_s))); }},
    {"zaze-text", 400, 0, numbers},
    {"snack-error", 400, 120,
        [](const Sample &s) {
            snackBar(s, [](QWidget *w) {
                showErrorSnackBar(w, u"Кітапты жүктеу сәтсіз аяқталды. Интернетті тексеріп, қайта көріңіз."_s);
            });
        }},
    {"snack-info", 400, 100,
        [](const Sample &s) { snackBar(s, [](QWidget *w) { showInfoSnackBar(w, u"Бетбелгі сақталды"_s); }); }},
    {"snack-info-action", 400, 100,
        [](const Sample &s) {
            snackBar(s, [](QWidget *w) {
                showInfoSnackBar(w, u"Кітап сөреден алынды"_s, SnackBarAction {u"Қайтару"_s, [] {}}, 6s);
            });
        }},
    {"snack-success", 400, 100,
        [](const Sample &s) { snackBar(s, [](QWidget *w) { showSuccessSnackBar(w, u"Кітап сөреге қосылды"_s); }); }},
};

QImage renderItem(const Item &item, const Look &look, const Script &script)
{
    GallerySettings settings(look.dark, script.zaze);
    DiscoveryGlass::setReducedTransparency(look.reducedTransparency);
    Page page(settings, script.zaze, item.height);
    page.resize(item.width, std::max(item.height, 1));
    item.build({page, look.dark});
    return renderWidgetImage(page, item.width, kPixelRatio);
}

// All pictures of one look and script, one under the other with their names, for a quick look.
QImage contactSheet(const QList<QPair<QString, QImage>> &pictures)
{
    constexpr int kGap = 36;
    int width = 0;
    int height = kGap;
    for (const auto &[name, image] : pictures) {
        width = std::max(width, image.width());
        height += image.height() + kGap;
    }
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    QFont font(AppFonts::familiesFor(AppFonts::sans).front());
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    int y = kGap;
    for (const auto &[name, image] : pictures) {
        painter.drawText(QPointF(8, y - 10), name);
        QImage plain = image;
        plain.setDevicePixelRatio(1);
        painter.drawImage(QPointF(0, y), plain);
        y += image.height() + kGap;
    }
    return sheet;
}

int run(const std::vector<std::string> &args)
{
    std::vector<std::string> paths;
    QString assetRoot = AssetBundle::root().rootDir();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--assets" && i + 1 < args.size()) {
            assetRoot = QString::fromStdString(args[++i]);
        } else if (args[i].starts_with("--")) {
            std::fprintf(stderr, "gallery: unknown argument %s\n", args[i].c_str());
            return 2;
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 1) {
        std::fputs("gallery: give the folder to write the pictures to\n", stderr);
        return 2;
    }
    const QDir out(QString::fromStdString(paths[0]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "gallery: cannot make %s\n", paths[0].c_str());
        return 1;
    }
    if (AppFonts::install(AssetBundle(assetRoot)).isEmpty())
        std::fprintf(stderr, "gallery: no fonts under %s/assets/fonts; using the system's\n", qPrintable(assetRoot));

    for (const Look &look : kLooks) {
        for (const Script &script : kScripts) {
            const QString prefix = QString::fromLatin1(look.name) + u'-' + QString::fromLatin1(script.name);
            QList<QPair<QString, QImage>> pictures;
            for (const Item &item : kItems) {
                const QString name = prefix + u'-' + QString::fromLatin1(item.name);
                const QImage image = renderItem(item, look, script);
                if (!image.save(out.filePath(name + u".png"_s), "PNG")) {
                    std::fprintf(stderr, "gallery: cannot write %s.png\n", qPrintable(out.filePath(name)));
                    return 1;
                }
                pictures.append({name, image});
            }
            if (!contactSheet(pictures).save(out.filePath(prefix + u".png"_s), "PNG")) {
                std::fprintf(stderr, "gallery: cannot write %s.png\n", qPrintable(out.filePath(prefix)));
                return 1;
            }
        }
    }
    DiscoveryGlass::setReducedTransparency(false);
    return 0;
}

const ToolCommand gallery("gallery", "gallery OUT_DIR [--assets DIR]",
    "Draws every kit widget and snack bar into PNG files in OUT_DIR: light, dark and high contrast, Cyrillic and "
    "Zaze.",
    {{"--assets DIR", "the folder holding assets/fonts (default: the bundle beside the program)"}}, run,
    ToolCommand::Needs::Gui);

} // namespace
