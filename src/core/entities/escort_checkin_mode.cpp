#include "escort_checkin_mode.h"
