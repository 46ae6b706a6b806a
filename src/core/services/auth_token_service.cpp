#include "auth_token_service.h"
