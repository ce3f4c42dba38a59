#pragma once
// The browsing buttons of a message window's toolbar (the received messages and the sent history
// alike) as one string a test compares: buttons 9 to 13, "first previous next last delete", '1' for
// enabled and '0' for disabled. Inline, so that the test support library itself does not need the
// application.

#include "app/ui/navigation_buttons.h"
#include "platform/widgets/tesk_toolbar.h"

#include <QString>

namespace vellumo::test {

inline QString navigationStates(const TeskToolbar& toolbar) {
    QString s;
    for (int i = NavigationButton::First; i <= NavigationButton::Delete; ++i)
        s += toolbar.buttonEnabled(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace vellumo::test
