// The millisecond clock that frames are timed with.
#pragma once

#include <cstdint>

// Milliseconds since the platform layer started; wraps around to 0 after 2^32 ms
// (about 49.7 days), so differences must be taken in unsigned 32-bit arithmetic.
uint32_t TimeGetTime();
