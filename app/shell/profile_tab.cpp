/*
 * Builds the profile screen and pairs it with a start function, which holds a guarded pointer and
 * so does nothing once the screen has been deleted.
 */
#include "app/shell/profile_tab.h"

#include "app/screens/profile/profile_screen.h"

#include <QPointer>

HomePage::ProfileTab makeProfileTab(HomePage::ProfileTabInputs inputs)
{
    auto *screen = new ProfileScreen(*inputs.clock, std::move(inputs.sources), inputs.parent);
    if (inputs.support)
        screen->setSupport(*inputs.support);
    if (inputs.readingReminders)
        screen->setReadingReminders(inputs.readingReminders);
    QPointer<ProfileScreen> started = screen;
    return {screen, [started] {
                if (started)
                    started->start();
            }};
}
