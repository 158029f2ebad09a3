// The game's actions and the keys, mouse buttons and controller buttons bound to them.
//
// Every device feeds the same set of named actions; a binding is data, read from
// "Controls.ini" (Controls.h) as lines of the form
//   SteerLeft=Left, Keypad 4      keys by SDL's key names, mouse buttons as "Mouse Left",
//                                 "Mouse Right" or "Mouse Middle", separated by commas
//   PadSteerLeft=dpleft           controller buttons by SDL's names (a, b, x, y, back, guide,
//                                 start, leftstick, rightstick, leftshoulder, rightshoulder,
//                                 dpup, dpdown, dpleft, dpright)
// The key before '=' is the action's name (or "Pad" and the name); letter case is ignored
// in keys and names. An action without a line keeps its default inputs (the game's keys
// before bindings existed).
//
// When actions are live: the menu's MenuUp, MenuDown and MenuChoose while the menu is shown;
// steering, Continue and the free camera's moves while it is hidden (the camera's only while
// AutoMoveCamera is off, but they count as live with steering); MenuBack, Pause, Screenshot,
// Console and KeepReplay (keep the last point's replay) at all times. Two actions that are live at the same time may not share an
// input, with one exception: an input bound to both Pause and MenuBack holds or continues a
// point where one can be, and acts as MenuBack otherwise (the controller's Start button).
//
// Refused, with a message, and ignored (the action keeps its default): a line that names no
// input, a name that is no key or button, and a line whose input another line of the same
// file already holds for an action live at the same time (the later line is refused). A line
// that takes an input from another action's default binding is accepted: that action loses
// the input (SteerLeft=A leaves the free camera's CameraForward without A), unless that was
// the last key (or controller button) of an action the player must always reach: MenuBack,
// Pause, Screenshot and Console (NeverWithoutKey). Such a line is refused too, so that Escape
// always shows the menu and C always opens the console unless the player gave them other keys
// (Pause=C is refused; Console=F5 with Pause=C is accepted). The dialog's edits follow the
// same rule at once.
// Main thread only (or the dialog's GUI thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TAction : uint8_t {
  SteerLeft, SteerRight, SteerUp, SteerDown,
  MenuUp, MenuDown, MenuChoose, MenuBack,
  Continue, Pause, Screenshot, Console,
  CameraForward, CameraBack, CameraPitchUp, CameraPitchDown, CameraYawLeft, CameraYawRight,
  KeepReplay,
  // Player two's paddle in a match of two players, from their own end: left is their left.
  P2SteerLeft, P2SteerRight, P2SteerUp, P2SteerDown
};
inline constexpr size_t ActionCount = 23;

// The action's name as in Controls.ini ("SteerLeft").
const char *ActionName(TAction Action);
// The action of that name, letter case ignored.
std::optional<TAction> ActionFromName(std::string_view Name);
// True when A and B can both take an input at the same moment (see above); false for an
// action with itself.
bool LiveTogether(TAction A, TAction B);
// True for MenuBack, Pause, Screenshot and Console: the way back to the menu, out of a pause,
// to a picture and to the console. Their keys (and the controller buttons of those with
// default buttons) are never all taken by other actions.
bool NeverWithoutKey(TAction Action);

// One input: a key by its virtual-key code, a mouse button, or a controller button by its
// TGamepadButton number.
enum class TInputKind : uint8_t { Key, Mouse, Pad };
inline constexpr uint32_t MouseLeft = 1, MouseMiddle = 2, MouseRight = 3;
struct TInput {
  TInputKind Kind = TInputKind::Key;
  uint32_t Code = 0;
  bool operator==(const TInput &) const = default;
};
// "Left", "Mouse Left", "dpleft": the name a binding line uses.
std::string InputName(const TInput &Input);
// The input a key line (Kind Key or Mouse) or a pad line (Kind Pad) names; none when
// the name is none of its kind.
std::optional<TInput> KeyInputFromName(std::string_view Name);
std::optional<TInput> PadInputFromName(std::string_view Name);

class TBindings {
 public:
  // The two halves of an action's binding, each with its own line and default.
  enum TPart : uint8_t { KeysPart, PadPart };

  TBindings() { Clear(); }
  // Every action back to its default inputs; no lines, no refusals.
  void Clear();

  // Reads one line of the file. False when Key names no binding (the caller looks further);
  // true when it does, also when the line is refused (see Refusals). A later line for the
  // same action and part replaces an earlier accepted one.
  bool ReadLine(std::string_view Key, std::string_view Value);
  // Settles what was read: refuses lines that conflict with earlier ones and takes the
  // inputs that lines claimed away from other actions' defaults. Call after the last line.
  void Resolve();
  // One message per refused line, in file order, e.g.
  // "SteerLeft=Foo refused: no key is called \"Foo\"".
  const std::vector<std::string> &Refusals() const { return FRefusals; }

  // The binding lines to store, one "Action=Names" line per part the player set, in action
  // order; empty when every action has its default binding.
  std::string SaveToText() const;

  // What an action answers to now: keys and mouse buttons, then controller buttons.
  std::vector<TInput> Inputs(TAction Action) const;
  const std::vector<TInput> &Inputs(TAction Action, TPart Part) const { return FParts[Index(Action, Part)].Inputs; }
  bool Bound(TAction Action, const TInput &Input) const;
  // True when the part was set by a line (or Bind), not left at its default.
  bool IsSet(TAction Action, TPart Part) const { return FParts[Index(Action, Part)].Set; }

  // The dialog's edits. Bind makes Input the only input of the action's part for Input's kind
  // and answers "" when done, or the reason it refused: the input is set for an action live
  // at the same time, or it is the last key (controller button) of a NeverWithoutKey action
  // ("C is the only key left to Console, which must always have one; give Console another
  // key first"). An input taken from another action's default leaves that action, and
  // Bind answers "" with TakenFrom naming it.
  // Replace false adds Input to the part's inputs instead. A refused edit changes nothing.
  std::string Bind(TAction Action, const TInput &Input, bool Replace = true,
                   std::optional<TAction> *TakenFrom = nullptr);
  // The action's keys (or controller buttons) back to their default; answers "" when done,
  // or, with nothing changed, why not: a NeverWithoutKey action whose default inputs other
  // actions now hold would be left without any.
  std::string RestoreDefault(TAction Action, TPart Part);

  static std::vector<TInput> DefaultInputs(TAction Action, TPart Part);

 private:
  struct TPartBinding {
    std::vector<TInput> Inputs;
    bool Set = false;  // from a line, not the default
    int Order = 0;     // file order of the line, for refusing the later of two
    std::string Line;  // the line as read, for a refusal's message
  };
  static size_t Index(TAction Action, TPart Part) { return static_cast<size_t>(Action) * 2 + Part; }
  // The action for an action live with Action; none when free.
  std::optional<TAction> Holder(TAction Action, const TInput &Input, bool SetOnly) const;
  // Every part at its default: the default inputs minus those a set part of an action live
  // at the same time holds.
  void Settle();
  // A NeverWithoutKey action's part left without inputs although its default has some.
  std::optional<std::pair<TAction, TPart>> Stranded() const;
  // Why taking Input leaves Action's part without inputs.
  static std::string LastInputReason(TAction Action, TPart Part, const TInput &Input);
  std::array<TPartBinding, ActionCount * 2> FParts;
  std::vector<std::string> FRefusals;
  std::vector<std::pair<int, std::string>> FPending;  // refusals by line order, until Resolve
  int FLines = 0;
};
