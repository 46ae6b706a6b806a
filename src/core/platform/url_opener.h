#pragma once

#include <QCoroTask>
#include <QUrl>

namespace tallivo {

// Opens an address in the platform's external handler (the web browser).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // The result tells whether the platform accepted the request.
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
};

} // namespace tallivo
