#pragma once

#include "platform/url_opener.h"

namespace tallivo {

// Hands the address to the desktop's default handler through QDesktopServices.
class DesktopUrlOpener : public UrlOpener {
public:
    QCoro::Task<bool> openUrl(QUrl url) override;
};

} // namespace tallivo
