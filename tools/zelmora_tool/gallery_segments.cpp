/*
 * Draws the reader's content pieces from fixed Kazakh samples: tag callouts, tables, rich text and
 * a paragraph being read aloud. A look is first turned into the reader's render options, which all
 * the pieces share. Callouts go through the callout builder, and tables and text through their own
 * segment views; the widgets are then stacked on one page that owns them. The karaoke page stacks
 * its own bands instead, as each needs a different background. The zaze look converts the text and
 * turns the layout right to left, and both have to change together.
 */
#include "gallery_segments.h"

#include "app/models/segments/segment_model.h"
#include "app/models/segments/tag_callout_styles.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/segments/rich_text_segment.h"
#include "app/widgets/segments/table_segment.h"
#include "app/widgets/segments/tag_callout_builder.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What the reader passes a segment view: its settings, the script transform and direction.
SegmentRenderOptions readerOptions(gallerySegments::Look look, bool flat = false)
{
    SegmentRenderOptions options;
    // The colours are written alpha first, so 0xFF at the front makes them opaque. The page behind
    // the segments takes its background from here too, which keeps the two the same.
    options.settings = {.fontSize = 18,
        .lineHeight = 1.6,
        .isDarkMode = look.dark,
        .textColor = look.dark ? Qt::white : Qt::black,
        .backgroundColor = QColor::fromRgba(look.dark ? 0xFF111827 : 0xFFFFFFFF)};
    // Without zaze the transform and the direction keep their defaults, and readerParagraph then
    // sets no direction of its own.
    if (look.zaze) {
        options.textTransform = [](const QString &text) { return ZazeTextTransformer::convert(text); };
        options.textDirection = Qt::RightToLeft;
    }
    options.flatRendering = flat;
    return options;
}

// Gives a definite direction in both scripts, for the widgets and the callout builder, where the
// options set one for zaze only. The two must agree, or a callout would be laid out against its
// own text.
Qt::LayoutDirection readerDirection(gallerySegments::Look look)
{
    return look.zaze ? Qt::RightToLeft : Qt::LeftToRight;
}

// The base style of a segment's text, as the renderer makes it.
TextStyle readerBaseStyle(const SegmentRenderOptions &options)
{
    return {.color = options.settings.textColor,
        .fontSize = options.settings.fontSize,
        .letterSpacing = 0.3,
        .height = options.settings.lineHeight,
        .fontFamily = AppFonts::zaze,
        .fontFamilyFallback = QStringList {AppFonts::sans}};
}

// A paragraph of a segment: its text through the transform, in the base style, with one bold run when the text
// has a part between asterisks.
RichParagraph *readerParagraph(const SegmentRenderOptions &options, const QString &text)
{
    // The bold style is a copy of the base one, so that the two differ in weight alone.
    const TextStyle base = readerBaseStyle(options);
    TextStyle bold = base;
    bold.fontWeight = 700;
    QList<InlineSpan> runs;
    // Splitting at the asterisks puts the text outside them at even places and the text inside at
    // odd ones. "Кітап файлы *зақымдалған*, оны…" gives three parts, of which number 1 is bold. An
    // asterisk without a partner would make the rest of the text bold.
    const QStringList parts = text.split(u'*');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Text that starts with an asterisk has an empty part 0, which is skipped but still
        // counted, so "*Эпос* — …" keeps its bold word at place 1. Each part is transformed by
        // itself, after the markers are gone.
        if (!parts[i].isEmpty())
            runs += InlineSpan::plain(options.applyTextTransform(parts[i]), i % 2 == 1 ? bold : base);
    }
    auto *paragraph = new RichParagraph;
    paragraph->setSpans(runs, base);
    paragraph->setTextAlign(TextAlign::Start);
    if (options.textDirection)
        paragraph->setTextDirection(options.textDirection);
    return paragraph;
}

// The builder gets the text in two forms: as a finished paragraph, transformed and with its bold
// run, and as the raw string, asterisks included. A table's markdown therefore reaches it
// unconverted in the second form.
QWidget *readerCallout(gallerySegments::Look look, const QString &tag, const QString &text, bool flat = false)
{
    const SegmentRenderOptions options = readerOptions(look, flat);
    const TagCalloutBuilder builder(options, readerDirection(look));
    return builder.buildTagCallout(
        TagCalloutStyles::forTag(tag), readerParagraph(options, text), readerBaseStyle(options), text);
}

// The reading page: the settings' background with the segments one under the other.
QWidget *readerPage(gallerySegments::Look look, const QList<QWidget *> &segments)
{
    auto *page = new QWidget;
    // A child widget does not paint its palette's window colour unless this is set, and the page
    // would show whatever lies behind it.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, readerOptions(look).settings.backgroundColor);
    page->setPalette(palette);
    page->setLayoutDirection(readerDirection(look));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(0);
    // Adding a widget to the layout makes it a child of the page, so deleting the page deletes the
    // segments too. They appear in the order of the list.
    for (QWidget *segment : segments)
        column->addWidget(segment);
    return page;
}

// Points at string literals, which last for the whole run, so nothing here needs to be owned. Both
// must end in a null character, as fromUtf16 is given no length.
struct CalloutSample {
    const char16_t *tag;
    const char16_t *text;
};

// Makes one full, not flat, callout per sample, in the order given.
QWidget *calloutPage(gallerySegments::Look look, std::initializer_list<CalloutSample> samples)
{
    QList<QWidget *> callouts;
    for (const CalloutSample &sample : samples)
        callouts += readerCallout(look, QString::fromUtf16(sample.tag), QString::fromUtf16(sample.text));
    return readerPage(look, callouts);
}

// The first line is a title without pipes, so the table proper starts at the second line. The last
// column is marked as right-aligned by the colon in its rule.
const QString kPriceTable
    = u"Кітап бағалары\n| Кітап | Авторы | Бағасы |\n|---|---|---:|\n"
      u"| Абай жолы | Мұхтар Әуезов | 4 500 ₸ |\n| Қан мен тер | Әбдіжәміл Нұрпейісов | 3 200 ₸ |\n"
      u"| Көшпенділер | Ілияс Есенберлин | 5 100 ₸ |"_s;

} // namespace

QWidget *gallerySegments::flowingCallouts(Look look)
{
    // DANGER and DEFINITION are the two samples with a bold part. The second begins with it, which
    // exercises the empty first part in readerParagraph.
    return calloutPage(look,
        {
            {u"TEXT", u"Қарапайым мәтін блогы: белгішесіз, жай түсіндірме."},
            {u"DANGER", u"Кітап файлы *зақымдалған*, оны қайта жүктеп алыңыз."},
            {u"WARNING", u"Дыбыстық нұсқаны тыңдау үшін интернет қажет."},
            {u"IMPORTANT", u"Әр тараудың соңында қысқаша қорытынды бар."},
            {u"TIP",
                u"Күн сайын 20 минут оқысаңыз, сөздік қорыңыз тез байиды. Кітапты кешке, тыныш жерде оқыған "
                u"жөн."},
            {u"SUCCESS", u"Жарайсыз! Сіз бұл тарауды толық оқып шықтыңыз."},
            {u"INFO", u"Абай Құнанбайұлы 1845 жылы дүниеге келген."},
            {u"DEFINITION", u"*Эпос* — халықтың ерлік тарихын жырлайтын көлемді шығарма."},
            {u"EXAMPLE", u"«Алтын адам» — сақ дәуірінің атақты ескерткіші."},
            {u"FACT", u"Қазақ әліпбиінде 42 әріп бар."},
            {u"FAQ", u"Кітапты қалай сақтаймын? Сөре батырмасын басыңыз."},
            {u"SPOILER", u"Соңында бас кейіпкер туған ауылына оралады."},
            {u"VIDEO", u"Автормен болған сұхбатты қараңыз."},
            {u"LIST_NUM", u"Алдымен кітапты ашып, содан кейін тарауды таңдаңыз."},
            {u"GLOSSARY", u"Сөздік: мәтіндегі сирек сөздердің қысқаша түсіндірмесі."},
        });
}

QWidget *gallerySegments::blockCallouts(Look look)
{
    // POEM and DIALOGUE hold a line break within a single run, so their lines stay in one
    // paragraph. CODE is treated like the others here: in the zaze look its text is converted too.
    return calloutPage(look,
        {
            {u"QUOTE", u"Ғылымды іздеп, дүниені кездім, екі дүниеге тірек боларлық."},
            {u"SUBHEADING", u"Бірінші тарау: жолға шығу"},
            {u"LEAD", u"Бұл мақалада қазақ әдебиетінің алтын ғасыры туралы қысқаша баяндаймыз."},
            {u"CONCLUSION", u"Күнделікті оқу — білімнің берік негізі."},
            {u"CODE", u"print(\"Сәлем, әлем!\")  # бірінші бағдарлама"},
            {u"POEM", u"Жаз келді, дала гүлге толды,\nБұлбұл сайрап, көңіл шаттыққа толды."},
            {u"DIALOGUE", u"— Қайда барасың?\n— Кітапханаға, жаңа кітап алуға."},
            {u"STORY", u"Ертеде бір шал мен кемпір өмір сүріпті. Олардың жалғыз ұлы бар екен."},
            {u"HUMOR", u"Кітап оқымайтын адам — қуаты біткен телефон сияқты."},
            {u"MOTIVATION", u"Әр бет — жаңа белес. Бүгін тағы бір тарау оқыңыз!"},
            {u"TASK", u"Тараудағы үш басты кейіпкердің атын жазыңыз."},
        });
}

QWidget *gallerySegments::tableAndFlatCallouts(Look look)
{
    const SegmentRenderOptions options = readerOptions(look);
    // A bulleted tip: the renderer's bullet row inside the callout.
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    TextStyle bullet = readerBaseStyle(options);
    bullet.fontWeight = 600;
    // The colour is optional in a text style; it can be read here because readerBaseStyle always
    // fills it in.
    bullet.color = withOpacity(*bullet.color, 80);
    // Aligned to the top so that the bullet stays beside the first line when the text wraps. The
    // text next to it has the stretch and takes the remaining width.
    rowLayout->addWidget(new ZazeText(u"•"_s, bullet), 0, Qt::AlignTop);
    rowLayout->addWidget(readerParagraph(options, u"Тізімдегі кеңес: белгіленген жерден оқуды жалғастырыңыз."_s), 1);
    const TagCalloutBuilder builder(options, readerDirection(look));
    // Calls the builder directly, since readerCallout can only wrap a paragraph it makes itself.
    // The text is already in the row, so none is given as a string.
    QWidget *bulleted
        = builder.buildTagCallout(TagCalloutStyles::forTag(u"TIP"_s), row, readerBaseStyle(options), QString());

    // The same price table comes first in full and last in its flat form, so the two can be
    // compared. The flat flag goes with each callout, which lets both forms share a page.
    return readerPage(look,
        {readerCallout(look, u"TABLE"_s, kPriceTable), bulleted,
            readerCallout(look, u"TIP"_s, u"Жалпақ түрі: кеңес тек мәтін болып қалады."_s, true),
            readerCallout(look, u"QUOTE"_s, u"Жалпақ түрі: дәйексөз де жай мәтін."_s, true),
            readerCallout(look, u"TABLE"_s, kPriceTable, true)});
}

QWidget *gallerySegments::tables(Look look)
{
    // The fields are taken by value, so the type is set on a copy and the calls below need to give
    // only the text or the HTML.
    const auto table = [look](SegmentFields fields, bool flat = false) {
        fields.type = u"table"_s;
        return new TableSegment(Segment(fields), readerOptions(look, flat));
    };
    // Used twice below, once in full and once flat. The space in "2 150" belongs to the number and
    // does not split the cell, as only pipes do.
    const QString markdown = u"| Ай | Оқылған кітап | Бет |\n|---|---|---:|\n| Қаңтар | Абай жолы | 320 |\n"
                             u"| Ақпан | Қан мен тер | 410 |\n| Наурыз | Көшпенділер | 2 150 |"_s;
    // Handed over in the html field with the text left unset, so this table has no markdown to
    // fall back on.
    const QString html = u"<table><tr><th>Сөз</th><th>Мағынасы</th></tr><tr><td>Кітап</td><td>Оқуға арналған "
                         u"басылым</td></tr><tr><td>Тарау</td><td>Кітаптың бір бөлігі</td></tr></table>"_s;
    // Seven columns and one data row: the width is what this sample is about. The header, the rule
    // and the row must keep the same number of cells.
    const QString wide = u"| Атауы | Авторы | Жанры | Жылы | Беті | Баспасы | Тілі |\n|---|---|---|---|---|---|---|\n"
                         u"| Абай жолы | Мұхтар Әуезов | Роман-эпопея | 1942 | 1 456 | Жазушы | Қазақша |"_s;
    return readerPage(look,
        {table({.text = markdown}), table({.html = html}), table({.text = markdown}, true), table({.text = wide})});
}

namespace {

// One set of options serves all the views, so a page is either wholly flat or not at all. A caller
// that wants both forms has to build two pages.
QWidget *richPage(gallerySegments::Look look, const QList<SegmentFields> &segments, bool flat = false)
{
    RichTextSegmentOptions options;
    options.render = readerOptions(look, flat);
    QList<QWidget *> views;
    for (const SegmentFields &fields : segments)
        views += new RichTextSegment(Segment(fields), options);
    return readerPage(look, views);
}

QList<Sentence> sentenceList(std::initializer_list<QString> texts)
{
    QList<Sentence> list;
    // The size is read before the sentence is added, so the numbers run 0, 1, 2 in the order of
    // the texts.
    for (const QString &text : texts)
        list += Sentence {list.size(), text};
    return list;
}

} // namespace

QWidget *gallerySegments::richSegments(Look look)
{
    // The samples name their style in different places: a tag in the type, a "##" at the start of
    // the text, markers within it, or a css class. The one made of sentences opens its bold marker
    // in the first and closes it in the second, so the bold has to carry over the boundary between
    // them.
    return richPage(look,
        {
            {.type = u"heading [!TITLE]"_s, .text = u"Абай жолы"_s, .level = 1},
            {.type = u"paragraph"_s, .text = u"## Бірінші тарау"_s},
            {.type = u"paragraph [!SUBHEADING]"_s, .text = u"## Жолға шығу"_s},
            {.type = u"paragraph"_s,
                .text = u"Абай [B]қалың сөз[/B], [TERM]термин[/TERM], [I]ерекше[/I], **маңызды** және *көлбеу* "
                        u"сөздерді «дәйексөз» арқылы көрсетеді."_s,
                .style = SegmentStyle {.textIndent = u"2em"_s}},
            {.type = u"paragraph"_s,
                .sentences = sentenceList(
                    {u"Қалың сөз [B]осында басталып,"_s, u"келесі сөйлемде[/B] аяқталады."_s, u"Үшінші сөйлем."_s})},
            {.type = u"paragraph"_s,
                .text = u"Сұрақ-жауап бөлімі: оқу қалай жүреді?"_s,
                .style = SegmentStyle {.cssClass = u"qa-section"_s}},
            {.type = u"paragraph"_s,
                .text = u"Бүйірдегі қосымша мәлімет."_s,
                .style = SegmentStyle {.cssClass = u"sidebar"_s}},
            {.type = u"paragraph"_s, .text = u"Ескерту қорабы."_s, .style = SegmentStyle {.cssClass = u"warning"_s}},
            {.type = u"paragraph"_s, .text = u"Басқа класты қорап."_s, .style = SegmentStyle {.cssClass = u"aside"_s}},
        });
}

QWidget *gallerySegments::richSegmentCallouts(Look look)
{
    // Built as a page of its own because flatness holds for a whole page; it is joined to the
    // other one at the end.
    QWidget *flat = richPage(look,
        {{.type = u"paragraph"_s, .text = u"Жалпақ түрі: [TIP]кеңес[/TIP] мен [B]қалың[/B] сөз."_s},
            {.type = u"paragraph"_s,
                .text = u"Бүйірдегі мәлімет."_s,
                .style = SegmentStyle {.cssClass = u"sidebar"_s}}},
        true);
    // In the first sample the Kazakh tag opens with a capital and closes without one, so the pair
    // matches only if case is ignored. The second holds nothing but two callouts with a space
    // between them, and the third is a single callout filling its paragraph.
    QWidget *page = richPage(look,
        {
            {.type = u"paragraph"_s,
                .text = u"Абзац ішінде [Кеңес]күн сайын жиырма минут оқыңыз[/кеңес] деген кеңес және "
                        u"[NOTE]Абай 1845 жылы туған[/NOTE] деген ескертпе бар."_s},
            {.type = u"paragraph"_s, .text = u"[TIP]Бірінші кеңес[/TIP] [NOTE]Екінші ескертпе[/NOTE]"_s},
            {.type = u"paragraph"_s, .text = u"[TIP]Тұтас кеңес мәтіні[/TIP]"_s},
            {.type = u"paragraph"_s, .text = u"> [!NOTE]: Тізім ішінде [LIST_DOT]бірінші тармақ[/LIST_DOT] келеді."_s},
            {.type = u"paragraph [!LIST_DOT]"_s, .text = u"Тізімнің жеке жолы"_s},
            {.type = u"paragraph [!POEM]"_s,
                .text = u"— Абай Құнанбайұлы"_s,
                .style = SegmentStyle {.alignment = u"right"_s}},
        });
    // Goes below the last segment and becomes a child of the page. It brings its own margins, so
    // its content sits 16 + 16 = 32 pixels in from each side.
    page->layout()->addWidget(flat);
    return page;
}

QWidget *gallerySegments::karaokeSegments(Look look)
{
    // The text has bold markers but the chunks below do not, so a chunk can be found only in the
    // text with its markers removed. Change one and the other must follow.
    const QString text
        = u"Абай [B]жолы[/B] ұзақ. Ол ауылдан шығып, қалаға барды. Онда көп кітап оқыды. Кейін үйге оралды."_s;
    ZelmoraTtsKaraokeState state;
    state.chunks = {u"Абай жолы ұзақ."_s, u"Ол ауылдан шығып, қалаға барды."_s, u"Онда көп кітап оқыды."_s,
        u"Кейін үйге оралды."_s};
    // Taken from the list so that the count cannot drift from the chunks.
    state.chunkCount = int(state.chunks.size());
    // Counted from 0, so this is the third chunk, "Онда көп кітап оқыды." It has four words, and
    // 0.4 of four is 1.6, which falls within the second word.
    state.chunkIndex = 2;
    state.progress = 0.4;
    auto *page = new QWidget;
    // Set on the page alone; the bands inherit it. The page has no margins or background of its
    // own, as the bands cover it.
    page->setLayoutDirection(readerDirection(look));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<QRgb> backgrounds {0xFFFFFFFF, 0xFFF8F3E6, 0xFFE6F3E6, 0xFFE6E6F3, 0xFF111827};
    // Runs once more than there are backgrounds: rounds 0 to 4 take one each, and round 5 shows
    // the paragraph still being synthesised.
    for (int i = 0; i <= backgrounds.size(); ++i) {
        const bool synthesizing = i == backgrounds.size();
        RichTextSegmentOptions options;
        options.render = readerOptions(look);
        // Also keeps the last round from reading past the end of the list; that band keeps the
        // colours of the look. The look's darkness therefore shows in that band only, while its
        // script applies to them all.
        if (!synthesizing) {
            // Darkness is told by comparing with the one dark entry. Another dark colour in the
            // list would need adding here, or its text would be black.
            const bool dark = backgrounds[i] == 0xFF111827;
            options.render.settings.backgroundColor = QColor::fromRgba(backgrounds[i]);
            options.render.settings.isDarkMode = dark;
            options.render.settings.textColor = dark ? Qt::white : Qt::black;
        }
        // The flag is true in the last round only; the chunk and the progress are set once, before
        // the loop.
        options.karaokeState = state.copyWith(std::nullopt, synthesizing);
        // Each round needs its own filled widget, because the colour behind the text changes from
        // band to band. It is taken from the same options as the text, so the two cannot disagree.
        auto *band = new QWidget;
        band->setAutoFillBackground(true);
        QPalette palette = band->palette();
        palette.setColor(QPalette::Window, options.render.settings.backgroundColor);
        band->setPalette(palette);
        auto *inner = new QVBoxLayout(band);
        inner->setContentsMargins(16, 6, 16, 6);
        inner->addWidget(new RichTextSegment(Segment({.type = u"paragraph"_s, .text = text}), options));
        column->addWidget(band);
    }
    return page;
}
