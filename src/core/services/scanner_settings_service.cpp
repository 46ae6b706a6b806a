#include "scanner_settings_service.h"
