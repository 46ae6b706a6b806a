#include "guest_info.h"
