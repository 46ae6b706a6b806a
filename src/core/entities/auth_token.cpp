#include "auth_token.h"
