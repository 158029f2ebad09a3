// The command executor: a one-line input buffer fed one typed character at a time, and
// the execution of text lines ("Name Argument") against the published properties and
// methods of the executor itself and of a list of further objects.
//
// A line's command word runs to its first whitespace (codes 9 to 13 and 32); names match
// without regard to ASCII letter case. A property is assigned from the line's argument, a
// method receives the whole line. Errors (conversion, invalid parameter, anything a method
// raises) propagate out of ExecuteLine and KeyPress: the caller shows them.
//
// Main thread only.
#pragma once

#include "platform/Component.h"

#include <functional>
#include <string>
#include <vector>

class TExecutor : public TComponent {
 public:
  // Asked first for every command; setting Handled ends the lookup.
  using TCommandEvent =
      std::function<void(TExecutor &Sender, const std::string &Command, const std::string &Line, bool &Handled)>;
  // Appends further names to the command listing.
  using TListCommandsEvent = std::function<void(TExecutor &Sender, std::vector<std::string> &List)>;

  explicit TExecutor(TComponent *AOwner = nullptr);
  ~TExecutor() override = default;

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  // Appends an object searched after the executor's own members; not owned, must outlive
  // the executor.
  void AddTarget(TObject *Target) { FTargets.push_back(Target); }

  // Feeds one typed 8-bit character: CR or LF submits the line (emptied before it runs),
  // Backspace removes the last character, other control characters (0-31, 127) are ignored.
  void KeyPress(char Key);
  // Runs one line; an empty line does nothing.
  void ExecuteLine(const std::string &Line);
  // True when the hook, a property or a method accepted the command.
  virtual bool Execute(const std::string &Command, const std::string &Line);
  // Reports a line nothing accepted: raises EInvalidOperation "Invalid instruction: "...".".
  virtual void InvalidCommand(const std::string &Command, const std::string &Line);
  virtual void ClearLine();

  // Own published methods in declaration order, then every published property (ancestors'
  // too) sorted without regard to case, then the OnListCommands names. Targets are not listed.
  void GetCommands(std::vector<std::string> &List);

  // Assigns a published property of Target from the line's argument; false when Target
  // has no property of that name. Raises the conversion and invalid-parameter errors.
  bool SetProperty(TObject &Target, const std::string &Name, const std::string &Line);
  // Calls a published method of Target with the whole line; false when there is none.
  bool CallMethod(TObject &Target, const std::string &Name, const std::string &Line);
  bool ExecuteOn(TObject &Target, const std::string &Name, const std::string &Line);

  // The text after the first run of whitespace that follows the command word, inner and
  // trailing whitespace kept; empty when there is none.
  static std::string LineArgument(const std::string &Line);
  // The characters up to the first whitespace (empty for a line that starts with one).
  static std::string CommandWord(const std::string &Line);
  static bool IsWhitespace(char C);

  const std::string &Line() const { return FLine; }

  TCommandEvent OnCommand;
  TListCommandsEvent OnListCommands;

 private:
  std::string FLine;
  std::vector<TObject *> FTargets;  // not owned
};

// Text-to-number conversions of console arguments; both raise EConvertError with the
// console's texts ("'%s' is not a valid integer value", "... floating point value").
int32_t ConsoleStrToInt(const std::string &Text);
// The decimal separator is the LC_NUMERIC locale's.
float ConsoleStrToFloat(const std::string &Text);
