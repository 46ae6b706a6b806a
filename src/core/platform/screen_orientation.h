#pragma once

#include <QCoroTask>

namespace tallivo {

// Asks the platform to allow only the upright portrait orientation. Without a screen orientation
// (desktop) the request completes at once without effect.
class ScreenOrientation {
public:
    virtual ~ScreenOrientation() = default;
    virtual QCoro::Task<void> requestPortraitUp() = 0;
};

} // namespace tallivo
