/*
 * Fills the shelf's place with a spinner, a slow-network notice or a message with a refresh
 * button. The inputs are read once in the constructor and the buttons keep copies of the
 * callbacks, so a change of mode or of the reporting flag needs a new view. Stretches above and
 * below keep the content centred vertically.
 */
#include "app/widgets/bookshelf/bookshelf_status_view.h"

#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *statusIcon(QWidget *parent, char16_t glyph, QColor colour, int size)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(AuthIcons::glyphIcon(glyph, colour, size).pixmap(size, size));
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

} // namespace

BookshelfStatusView::BookshelfStatusView(BookshelfStatusInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"bookshelf-status"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(14);
    column->addStretch();
    using Mode = BookshelfStatusInputs::Mode;
    if (inputs.mode == Mode::Spinner) {
        auto *ring = new BusyRing(QColor(0x2E, 0x7D, 0x32), 3, this);
        ring->setObjectName(u"bookshelf-loading"_s);
        ring->setFixedSize(40, 40);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        // This path returns early and so adds its own closing stretch; without it the ring would
        // sink to the bottom. The spinner comes with no buttons, even if a report source is given.
        column->addStretch();
        return;
    }
    // From here there are two looks, and a mode other than SlowNetwork gets the second one.
    // inputs.message is used only there; the slow-network notice has its own fixed, bold text.
    const bool slow = inputs.mode == Mode::SlowNetwork;
    column->addWidget(slow ? statusIcon(this, MaterialIcons::networkCheck, QColor(0xEF, 0x6C, 0x00), 48)
                           : statusIcon(this, MaterialIcons::menuBook, QColor(0x9E, 0x9E, 0x9E), 72));
    auto *text = ScriptTexts::label(this, slow ? BookshelfTexts::slowNetwork : inputs.message, 1.0, slow);
    text->setObjectName(slow ? u"bookshelf-slow-network"_s : u"bookshelf-empty-message"_s);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *action = new QPushButton(this);
    action->setObjectName(slow ? u"bookshelf-reload"_s : u"bookshelf-empty-refresh"_s);
    setThemeRole(action, slow ? ThemeRole::OutlinedButton : ThemeRole::TextButton);
    ScriptTexts::setText(action, slow ? BookshelfTexts::reload : BookshelfTexts::refresh);
    // Copies the callback, because `inputs` ends with the constructor while the button lives on.
    connect(action, &QPushButton::clicked, this, [reload = inputs.reload] {
        if (reload)
            reload();
    });
    column->addWidget(action, 0, Qt::AlignHCenter);
    // The report button exists only with a source, which also makes it valid to dereference the
    // optional in the capture below.
    if (inputs.reportSource) {
        auto *report = new QPushButton(this);
        report->setObjectName(u"bookshelf-report"_s);
        setThemeRole(report, ThemeRole::OutlinedButton);
        ScriptTexts::setText(report, inputs.reporting ? BookshelfTexts::reportSending : BookshelfTexts::reportIssue);
        report->setIcon(AuthIcons::glyphIcon(MaterialIcons::reportProblem, QColor(0xD3, 0x2F, 0x2F), 20));
        // While a report is being sent the button stays visible with the sending text but takes no
        // clicks, so a second report cannot be started from it.
        report->setEnabled(!inputs.reporting);
        connect(report, &QPushButton::clicked, this, [report = inputs.report, source = *inputs.reportSource] {
            if (report)
                report(source);
        });
        column->addWidget(report, 0, Qt::AlignHCenter);
    }
    column->addStretch();
}
