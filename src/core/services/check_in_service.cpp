#include "check_in_service.h"
