// The takes library's face: the current take, its files and parses, and
// the orchestra's parse. The parse text format stays inside.
#pragma once

#include "engine/takes/accomp_files.h"  // the orchestra's parse of a piece
#include "engine/takes/parse_files.h"   // a take's parse (".times", ".atm")
#include "engine/takes/take_catalog.h"  // what a player has recorded of a piece
#include "engine/takes/take_files.h"    // a take's names and files
#include "engine/takes/take_recovery.h" // marks of takes being recorded; recovery
#include "engine/takes/take_state.h"    // `take`: the current take and its range
