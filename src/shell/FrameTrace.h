// A trace for watching a long run from outside (the soak script): with the environment
// variable KELTO3D_TRACE set to a file name, the game appends to that file one line a
// second of real time,
//   trace <ms since start> frames <frames so far> ball <x> <y> <z> level <n> heap <used kB> <held kB>
// and, as soon as the next line is written, one line for every message the game showed since,
//   message <text, its line breaks written as " | ">
// then one line for every title put up since ("Player 1 scores!", "The other player left"),
//   title <text>
// Frames are counted across window rebuilds. Unset or empty (or a file that cannot be
// opened), nothing is written and nothing else changes. Main thread only.
#pragma once

#include <cstdint>

class TSystem;

// Once per frame the window runs, after the frame (also after a failed one).
void TraceFrame(TSystem &System, uint32_t NowMs);
