#include "config/key_map.h"
