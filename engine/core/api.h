// The core's face: what every layer above may include. The whole core is
// shared; it depends on nothing of Tembrook.
#pragma once

#include "engine/core/atomic_file.h"  // a file written whole or not at all
#include "engine/core/clock.h"        // now() and the time bases of a performance
#include "engine/core/log.h"          // the log ("output.txt")
#include "engine/core/log_files.h"    // logs kept to a size
#include "engine/core/log_ring.h"     // log lines from the audio callback
#include "engine/core/names.h"        // which names may become parts of paths
#include "engine/core/paths.h"        // the data root and the installation data
#include "engine/core/printable.h"    // outside text made safe to show
#include "engine/core/read_file.h"    // reading only regular files, and numbers from them
#include "engine/core/realtime.h"     // real-time scheduling for a performance's threads
#include "engine/core/root_check.h"   // whether the data root was found safely
#include "engine/core/settings.h"     // the settings the engine reads while it works
#include "engine/core/spsc_ring.h"    // one producer, one consumer, no lock
#include "engine/core/stop.h"         // stopping with a message
#include "engine/core/take_lists.h"   // lists of take names in a player's piece folder
