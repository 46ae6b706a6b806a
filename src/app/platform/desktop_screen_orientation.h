#pragma once

#include "platform/screen_orientation.h"

namespace tallivo {

// Desktop windows have no screen orientation to lock: the request completes at once.
class DesktopScreenOrientation : public ScreenOrientation {
public:
    QCoro::Task<void> requestPortraitUp() override;
};

} // namespace tallivo
