#include "app/ui/bring_to_front.h"

#include "platform/runtime/ui_hooks.h"
#include "platform/widgets/top_most.h"
#include "platform/widgets/x11_stacking.h"

#include <QWidget>

namespace vellumo {

namespace {

// On X11 the window manager decides the stacking: a raise from a program the user is not working in
// is refused (mutter), and a stay-on-top state changed before the window manager has the window is
// lost. So once the window is on the desktop, it is asked again in the window manager's own terms.
void settleAbove(QWidget& window, bool keepOnTop) {
    if (!OnX11())
        return;
    WaitUntilShown(&window);
    if (keepOnTop)
        SetAboveState(&window, true);
    RestackAbove(&window);
}

} // namespace

void BringToFront(QWidget& window, bool IsAlwaysOnTop) {
    // The window comes up without the focus: the user may be typing elsewhere when a message arrives.
    // SetTopMost shows a hidden window so and raises it; a plain show first would activate it.
    SetTopMost(&window);
    settleAbove(window, true);
    if (IsAlwaysOnTop)
        return;
    ui().doEvents();
    SetNotTopMost(&window);
    // Back among the ordinary windows, still the first of them.
    RestackAbove(&window);
}

} // namespace vellumo
