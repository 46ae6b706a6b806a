#include "auth_service.h"
