#pragma once

class QWidget;

// The component of the theme a Qt widget stands for where its class alone does not say: a push button is a
// filled button unless it is given another role, a line edit is a text field, a tab bar is a tab bar.
enum class ThemeRole {
    AppBar, // a toolbar-like strip at the top of a page
    AppBarTitle,
    Card,
    DialogTitle,
    InputLabel,
    OutlinedButton,
    TextButton,
    Chip,
    FloatingActionButton,
};

// Gives `widget` the look of `role` in the installed theme.
void setThemeRole(QWidget *widget, ThemeRole role);

// Marks a text field as holding an invalid value: its border takes the theme's error colours.
void setInputError(QWidget *field, bool error);
