/*
 * Formats printf-style arguments into a std::string in two passes: measure the output, then write
 * it.
 */
#include "sim/Exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string Format(const char *Pattern, ...) {
  va_list Args;
  va_start(Args, Pattern);
  va_list Copy;
  // Measuring consumes a va_list, so it reads a copy and Args stays unread for the writing pass.
  va_copy(Copy, Args);
  const int Length = std::vsnprintf(nullptr, 0, Pattern, Copy);
  va_end(Copy);
  std::string Result;
  if (Length > 0) {
    std::vector<char> Buffer(static_cast<size_t>(Length) + 1);
    std::vsnprintf(Buffer.data(), Buffer.size(), Pattern, Args);
    Result.assign(Buffer.data(), static_cast<size_t>(Length));
  }
  va_end(Args);
  return Result;
}
