#include "mpd/connection.h"
