// The device layer's face: the devices that implement the engine's device
// operations.
#pragma once

#include "platform/audio/file_device.h"  // a device of files: a rehearsal without a sound card
