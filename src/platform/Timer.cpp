/*
 * Supplies the frame clock straight from SDL's millisecond tick counter.
 */
#include "platform/Timer.h"

#include <SDL.h>

uint32_t TimeGetTime() { return SDL_GetTicks(); }
