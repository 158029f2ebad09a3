#include "platform/CommandLine.h"

#include <cstdio>
#include <cstring>

std::optional<int> AnswerCommandLine(int Argc, const char *const *Argv, const std::string &Name,
                                     const std::function<std::string()> &Usage) {
  if (Argc <= 1) return std::nullopt;
  if (Argc == 2 && std::strcmp(Argv[1], "--help") == 0) {
    std::fputs(Usage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (Argc == 2 && std::strcmp(Argv[1], "--version") == 0) {
    std::printf("%s %s\n", Name.c_str(), KELTO_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::fputs(Usage().c_str(), stderr);
  return 2;
}
