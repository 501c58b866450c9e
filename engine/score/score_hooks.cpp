/*
 * The single hook table; every entry is null until a library fills it.
 */
#include "engine/score/score_hooks.h"

SCORE_HOOKS score_hooks;
