/*
 * Answers --help and --version, and parses the game's own arguments. ReadGameArguments fills a
 * local copy and hands anything it does not understand to AnswerCommandLine, so Args changes only
 * on success.
 */
#include "platform/CommandLine.h"

#include <cstdio>
#include <cstring>

std::optional<int> AnswerCommandLine(int Argc, const char *const *Argv, const std::string &Name,
                                     const std::function<std::string()> &Usage) {
  if (Argc <= 1) return std::nullopt;
  if (Argc == 2 && std::strcmp(Argv[1], "--help") == 0) {
    std::fputs(Usage().c_str(), stdout);
    // Status 1 when standard output cannot be flushed, for example when it is closed.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (Argc == 2 && std::strcmp(Argv[1], "--version") == 0) {
    std::printf("%s %s\n", Name.c_str(), KELTO_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::fputs(Usage().c_str(), stderr);
  return 2;
}

std::optional<int> ReadGameArguments(int Argc, const char *const *Argv, const std::string &Name,
                                     const std::function<std::string()> &Usage, TGameArguments &Args) {
  TGameArguments Read;
  bool Understood = Argc > 1;
  // --records must be the only argument, --host must come first with at most a PORT after it,
  // --join must come first with exactly one ADDRESS, --check and --replay may each appear once,
  // and the replay name must not be empty.
  for (int i = 1; i < Argc && Understood; ++i) {
    if (std::strcmp(Argv[i], "--records") == 0 && Argc == 2)
      Read.Records = true;
    else if (std::strcmp(Argv[i], "--check") == 0 && !Read.Check)
      Read.Check = true;
    else if (std::strcmp(Argv[i], "--host") == 0 && i == 1 && Argc <= 3) {
      Read.Host = true;
      if (i + 1 < Argc) Read.HostPort = Argv[++i];
    } else if (std::strcmp(Argv[i], "--join") == 0 && i == 1 && Argc == 3) {
      Read.Join = true;
      Read.JoinAddress = Argv[++i];
    } else if (std::strcmp(Argv[i], "--replay") == 0 && Read.ReplayFile.empty() && i + 1 < Argc && Argv[i + 1][0] != '\0')
      Read.ReplayFile = Argv[++i];
    else
      Understood = false;
  }
  // --check alone has nothing to play.
  if (Understood && Read.Check && Read.ReplayFile.empty()) Understood = false;
  // With no arguments Understood starts false, and AnswerCommandLine then gives nullopt; "--help"
  // and "--version" also arrive there.
  if (!Understood) return AnswerCommandLine(Argc, Argv, Name, Usage);
  Args = Read;
  return std::nullopt;
}
