// A trace for watching the game from outside (the soak scripts, the end-to-end tests): with
// the environment variable KELTO3D_TRACE set to a file name, the game appends to that file
// one line a second of real time,
//   trace <ms since start> frames <frames so far> ball <x> <y> <z> level <n> heap <used kB> <held kB>
// followed by the state a script may wait for, which is also written every quarter of a
// second, at once on the frame it changes (anything in it but the time, the frame count and
// the paddles' positions), and after the picture a resting game draws once more:
//   state ms <ms since start> frames <n> menu <0|1> console <0|1> paused <0|1> address <0|1>
//         line <characters on the address line> credits <0|1> records <0|1> replays <0|1> demo <0|1> replay <0|1> players <1|2> view <-1|0|1>
//         round <0 running|1 lost|2 won> level <n> wins <n> losses <n> timefactor <f>
//         entry <the menu's selected entry> nearx <x> neary <y> farx <x> fary <y> focus <0|1>
//         title <the big title, or nothing>
// (the paddles' centres in world units; seen from the near end, at z = -10, y grows to the
// left; focus is the window's keyboard focus; replays is the menu's list of replays, replay a
// replay playing; entry the caption of the menu's selected entry with '_' for its spaces,
// "CONTINUE_LEVEL_3", shown or not); and, on the frame they happen, one line for every message the game shows,
//   message <text, its line breaks written as " | ">
// and for every title put up ("Player 1 scores!", "The other player left"),
//   title <text>
// and for every key the window has taken (after the game acted on it; not a held key's repeats),
//   key <virtual key code, decimal> <down|up>
// Frames are counted across window rebuilds. Unset or empty (or a file that cannot be
// opened), nothing is written and nothing else changes. Main thread only.
#pragma once

#include <cstdint>

class TSystem;

// Once per frame the window runs, after the frame (also after a failed one).
void TraceFrame(TSystem &System, uint32_t NowMs, bool Focused);
// After a resting game (a held point, a window in the background) drew its still picture:
// what changed is written, no frame is counted.
void TraceStill(TSystem &System, uint32_t NowMs, bool Focused);
// After the window acted on a key pressed (Down) or released.
void TraceKey(uint32_t VirtualKey, bool Down);
