// The two arguments every program of the game answers, before anything else starts:
// "--help" prints Usage to standard output, "--version" prints "<Name> <version>"; both then
// end the program with status 0. Any other argument (or more than one) prints Usage to
// standard error and ends it with status 2. Without arguments the program runs as usual.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The exit status when the program must end at once; nullopt when it has no arguments.
// Name is the program's name as --version shows it ("Kelto3D"); Usage is asked for only
// when it is printed.
std::optional<int> AnswerCommandLine(int Argc, const char *const *Argv, const std::string &Name,
                                     const std::function<std::string()> &Usage);

// The game's own arguments beyond --help and --version.
struct TGameArguments {
  bool Records = false;    // --records: print the records and exit
  std::string ReplayFile;  // --replay FILE: play it (empty: none)
  bool Check = false;      // with --replay: play it without a window and print where it ends
  bool Host = false;       // --host [PORT]: wait for a player over the network
  std::string HostPort;    // its PORT as typed (empty: the default)
  bool Join = false;       // --join ADDRESS[:PORT]: play a host's match
  std::string JoinAddress; // its ADDRESS[:PORT] as typed
};
// --records, --replay FILE and --replay FILE --check (in either order), --host [PORT] and
// --join ADDRESS[:PORT] (each alone) fill Args and give nullopt; anything else is answered
// as AnswerCommandLine does. What follows --host and --join is checked by the caller.
std::optional<int> ReadGameArguments(int Argc, const char *const *Argv, const std::string &Name,
                                     const std::function<std::string()> &Usage, TGameArguments &Args);
