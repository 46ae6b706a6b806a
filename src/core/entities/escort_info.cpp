#include "escort_info.h"
