#include "guest_service.h"
