// The print plug-in of the desktop: the print dialog and Qt PDF behind PrintServicePlugin.
#include "desktop_print_service.h"
#include "print_service_plugin.h"

#include <QObject>

namespace tallivo {

class DesktopPrintPlugin : public QObject, public PrintServicePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TallivoPrintServicePlugin_iid)
    Q_INTERFACES(tallivo::PrintServicePlugin)
public:
    std::unique_ptr<PrintService> createPrintService() override {
        return std::make_unique<DesktopPrintService>();
    }
};

} // namespace tallivo

#include "desktop_print_plugin.moc"
