#include "config/store.h"
