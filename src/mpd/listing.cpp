#include "mpd/listing.h"
