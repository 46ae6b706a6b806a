#include "checkin_mode.h"
