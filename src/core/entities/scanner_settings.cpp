#include "scanner_settings.h"
