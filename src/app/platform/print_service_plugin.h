#pragma once

#include "platform/print_service.h"

#include <QtPlugin>

#include <memory>

namespace tallivo {

// What the print plug-in gives the program: the platform's print service. The plug-in carries Qt's
// printing and PDF libraries, so the program loads them at the first badge instead of at every
// start.
class PrintServicePlugin {
public:
    virtual ~PrintServicePlugin() = default;
    virtual std::unique_ptr<PrintService> createPrintService() = 0;
};

} // namespace tallivo

#define TallivoPrintServicePlugin_iid "de.tallivo.scanner.PrintServicePlugin/1"
Q_DECLARE_INTERFACE(tallivo::PrintServicePlugin, TallivoPrintServicePlugin_iid)
