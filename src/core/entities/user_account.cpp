#include "user_account.h"
