// The orchestra library's face: an orchestra recording aligned to the
// accompaniment's notes. It needs nothing of Tembrook but the core.
#pragma once

#include "engine/orchestra/orchestra_alignment.h"  // align_orchestra and what it finds
