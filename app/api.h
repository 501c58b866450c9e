// The application's face: start-up and the rules the window and the
// command line share.
#pragma once

#include "app/engine_init.h"          // the single-instance guard and start-up
#include "app/settings_files.h"       // the settings files
