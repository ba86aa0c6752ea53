#include "app/theme/theme_role.h"

#include <QStyle>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

QString roleName(ThemeRole role)
{
    switch (role) {
    case ThemeRole::AppBar:
        return u"appBar"_s;
    case ThemeRole::AppBarTitle:
        return u"appBarTitle"_s;
    case ThemeRole::Card:
        return u"card"_s;
    case ThemeRole::DialogTitle:
        return u"dialogTitle"_s;
    case ThemeRole::InputLabel:
        return u"inputLabel"_s;
    case ThemeRole::OutlinedButton:
        return u"outlined"_s;
    case ThemeRole::TextButton:
        return u"text"_s;
    case ThemeRole::Chip:
        return u"chip"_s;
    case ThemeRole::FloatingActionButton:
        return u"fab"_s;
    }
    return {};
}

// Style sheets match properties when a widget is polished, so a changed one needs a new polish.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

void setThemeRole(QWidget *widget, ThemeRole role)
{
    widget->setProperty("themeRole", roleName(role));
    // A plain widget paints a style sheet's background only when asked to.
    if (role == ThemeRole::Card || role == ThemeRole::AppBar)
        widget->setAttribute(Qt::WA_StyledBackground);
    repolish(widget);
}

void setInputError(QWidget *field, bool error)
{
    field->setProperty("inputError", error);
    repolish(field);
}
