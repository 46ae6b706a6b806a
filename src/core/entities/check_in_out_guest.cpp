#include "check_in_out_guest.h"
