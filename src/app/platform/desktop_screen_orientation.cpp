/*
 * Completes a portrait request without suspending or changing anything on the desktop.
 */
#include "desktop_screen_orientation.h"

namespace tallivo {

QCoro::Task<void> DesktopScreenOrientation::requestPortraitUp() {
    co_return;
}

} // namespace tallivo
