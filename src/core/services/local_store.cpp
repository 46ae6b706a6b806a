#include "local_store.h"
