// The command line's work that needs no game window: printing the records, reading a
// replay file, and playing a replay as fast as it goes to print where it ends.
#pragma once

#include <optional>
#include <string>

#include "replay/ReplayFile.h"

// Prints the records as a table to standard output (problems with the files to standard
// error); returns the exit status.
int PrintRecords();
// The replay in File; nullopt after printing "<File>: <what is wrong>" to standard error.
std::optional<TReplay> ReadReplayFile(const std::string &File);
// Plays Replay (read from File) without a window and prints the final ball, paddles, score
// and the computed and recorded checksums. 0 when it comes out as recorded; 1, with a message
// naming File, when it does not, holds frames after the point's end or cannot be played.
int CheckReplay(const TReplay &Replay, const std::string &File);
