#include "domain_service.h"
