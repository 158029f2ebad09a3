// The game's exception types. Every exception carries the message the player sees;
// the texts are the game's own. They are caught only at the boundaries the game names
// (a frame, a typed character, start-up, the audio thread, reading the options).
#pragma once

#include <stdexcept>
#include <string>

// Root of the game's exceptions; what() is the message shown to the player.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string &Message) : std::runtime_error(Message) {}
  std::string Message() const { return what(); }
};

#define KELTO_EXCEPTION(Name, Base)                                     \
  class Name : public Base {                                            \
   public:                                                              \
    explicit Name(const std::string &Message) : Base(Message) {}        \
  };

KELTO_EXCEPTION(EInvalidOperation, Exception)  // an operation that is not allowed now
KELTO_EXCEPTION(EConvertError, Exception)      // text that is not a number of the wanted kind
KELTO_EXCEPTION(EMathError, Exception)         // argument out of a math function's domain
KELTO_EXCEPTION(EAbstractError, Exception)     // an abstract method was called
KELTO_EXCEPTION(EPlatformError, Exception)     // a platform call failed; message from the platform
KELTO_EXCEPTION(ERegistryException, Exception) // the option store refused a write
KELTO_EXCEPTION(EStreamError, Exception)       // a component stream could not be read
KELTO_EXCEPTION(EInvalidGraphic, Exception)    // an image file that is not a valid picture
KELTO_EXCEPTION(EFOpenError, Exception)        // a file that cannot be opened
KELTO_EXCEPTION(EInvalidCast, Exception)       // an object that is not of the class it must be

#undef KELTO_EXCEPTION

// Formats like C's snprintf into a std::string (the game's "%d", "%s", "%f" texts).
std::string Format(const char *Pattern, ...) __attribute__((format(printf, 1, 2)));
