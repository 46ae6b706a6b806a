#include "event_service.h"
