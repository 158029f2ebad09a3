/*
 * Keeps two parts per action, keys with mouse buttons and controller buttons, reads them from
 * binding lines, and keeps actions that are live at the same moment from sharing an input.
 * ReadLine turns each line into a part marked set with its file order, or queues a refusal.
 * Resolve must follow the last line: it re-accepts set parts in file order, lets Settle strip
 * claimed inputs from parts left at their default, and refuses the latest line that strands a
 * NeverWithoutKey action. Bind and RestoreDefault check a single edit the same way and restore
 * FParts when it would strand one. SaveToText writes set parts back as lines.
 */
#include "options/Bindings.h"

#include <algorithm>
#include <utility>

#include "platform/Component.h"
#include "platform/InputNames.h"
#include "platform/Messages.h"

namespace {

constexpr const char *PadPrefix = "Pad";

// Indexed by TAction's ordinal, so the entries must keep the enum's order; ActionName,
// ActionFromName and SaveToText all read it.
constexpr std::array<const char *, ActionCount> ActionNames = {
    "SteerLeft",  "SteerRight", "SteerUp",       "SteerDown",       "MenuUp",        "MenuDown",
    "MenuChoose", "MenuBack",   "Continue",      "Pause",           "Screenshot",    "Console",
    "CameraForward", "CameraBack", "CameraPitchUp", "CameraPitchDown", "CameraYawLeft", "CameraYawRight",
    "KeepReplay", "P2SteerLeft", "P2SteerRight", "P2SteerUp", "P2SteerDown"};

enum class TGroup { Menu, Play, Always };

// Actions in different groups are never live together, so MenuUp and SteerUp can both keep Up.
// Anything not listed, including every P2 action and camera move, falls to Play.
TGroup GroupOf(TAction Action) {
  switch (Action) {
    case TAction::MenuUp:
    case TAction::MenuDown:
    case TAction::MenuChoose: return TGroup::Menu;
    case TAction::MenuBack:
    case TAction::Pause:
    case TAction::Screenshot:
    case TAction::Console:
    case TAction::KeepReplay: return TGroup::Always;
    default: return TGroup::Play;
  }
}

TInput Key(uint32_t Code) { return {TInputKind::Key, Code}; }
TInput Pad(uint32_t Button) { return {TInputKind::Pad, Button}; }

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

constexpr std::array<std::pair<uint32_t, const char *>, 3> MouseNames = {
    {{MouseLeft, "Mouse Left"}, {MouseMiddle, "Mouse Middle"}, {MouseRight, "Mouse Right"}}};

}  // namespace

const char *ActionName(TAction Action) { return ActionNames[static_cast<size_t>(Action)]; }

std::optional<TAction> ActionFromName(std::string_view Name) {
  for (size_t I = 0; I < ActionCount; ++I)
    if (SameText(Name, ActionNames[I])) return static_cast<TAction>(I);
  return std::nullopt;
}

bool LiveTogether(TAction A, TAction B) {
  if (A == B) return false;
  // Pause and MenuBack may share an input (the controller's Start is a default of both), although
  // both are Always.
  if ((A == TAction::Pause && B == TAction::MenuBack) || (A == TAction::MenuBack && B == TAction::Pause)) return false;
  const TGroup GA = GroupOf(A), GB = GroupOf(B);
  return GA == GB || GA == TGroup::Always || GB == TGroup::Always;
}

bool NeverWithoutKey(TAction Action) {
  return Action == TAction::MenuBack || Action == TAction::Pause || Action == TAction::Screenshot ||
         Action == TAction::Console;
}

// An empty name means the input cannot be written as a binding line; Bind refuses such inputs for
// that reason.
std::string InputName(const TInput &Input) {
  switch (Input.Kind) {
    case TInputKind::Key: return VirtualKeyName(Input.Code);
    case TInputKind::Pad: return GamepadButtonName(Input.Code);
    case TInputKind::Mouse:
      for (const auto &[Code, Name] : MouseNames)
        if (Code == Input.Code) return Name;
      return {};
  }
  return {};
}

// Mouse names are tried before key names, so a keys line can bind mouse buttons as well as keys.
std::optional<TInput> KeyInputFromName(std::string_view Name) {
  for (const auto &[Code, MouseName] : MouseNames)
    if (SameText(Name, MouseName)) return TInput{TInputKind::Mouse, Code};
  const uint32_t Code = VirtualKeyFromName(Name);
  if (Code == 0) return std::nullopt;
  return Key(Code);
}

std::optional<TInput> PadInputFromName(std::string_view Name) {
  const uint32_t Button = GamepadButtonFromName(Name);
  if (Button == gbOther) return std::nullopt;
  return Pad(Button);
}

// Part picks the half: every action has a keys default, while only some have controller buttons.
// Several actions share defaults (SteerUp and MenuUp both take Up); that is allowed only because
// they are never live together.
std::vector<TInput> TBindings::DefaultInputs(TAction Action, TPart Part) {
  const bool Keys = Part == KeysPart;
  switch (Action) {
    case TAction::SteerLeft: return {Keys ? Key(VK_LEFT) : Pad(gbDPadLeft)};
    case TAction::SteerRight: return {Keys ? Key(VK_RIGHT) : Pad(gbDPadRight)};
    case TAction::SteerUp:
    case TAction::MenuUp: return {Keys ? Key(VK_UP) : Pad(gbDPadUp)};
    case TAction::SteerDown:
    case TAction::MenuDown: return {Keys ? Key(VK_DOWN) : Pad(gbDPadDown)};
    case TAction::MenuChoose: return {Keys ? Key(VK_RETURN) : Pad(gbA)};
    case TAction::MenuBack: if (Keys) return {Key(VK_ESCAPE)}; return {Pad(gbB), Pad(gbStart)};
    case TAction::Continue: if (Keys) return {Key(VK_SPACE), TInput{TInputKind::Mouse, MouseLeft}}; return {Pad(gbA)};
    case TAction::Pause: if (Keys) return {Key('P'), Key(VK_PAUSE)}; return {Pad(gbStart)};
    case TAction::Screenshot: if (Keys) return {Key(VK_F12)}; return {};
    case TAction::Console: if (Keys) return {Key('C')}; return {};
    case TAction::CameraForward: if (Keys) return {Key('A')}; return {};
    case TAction::CameraBack: if (Keys) return {Key('Z')}; return {};
    case TAction::CameraPitchUp: if (Keys) return {Key('E')}; return {};
    case TAction::CameraPitchDown: if (Keys) return {Key('D')}; return {};
    case TAction::CameraYawLeft: if (Keys) return {Key('S')}; return {};
    case TAction::CameraYawRight: if (Keys) return {Key('F')}; return {};
    case TAction::KeepReplay: if (Keys) return {Key(VK_F1 + 8)}; return {};  // F9
    // Player two sits at the right of the same keyboard. Their controller buttons are only
    // what the player binds: with two controllers in a match the second also steers player
    // two with player one's steering buttons (shell/InputActions.cpp), and with one the
    // D-pad is player one's.
    case TAction::P2SteerLeft: if (Keys) return {Key('J')}; return {};
    case TAction::P2SteerRight: if (Keys) return {Key('L')}; return {};
    case TAction::P2SteerUp: if (Keys) return {Key('I')}; return {};
    case TAction::P2SteerDown: if (Keys) return {Key('K')}; return {};
  }
  return {};
}

// Clearing FPending and FLines also restarts file order, so the next ReadLine is order 1.
void TBindings::Clear() {
  for (size_t I = 0; I < ActionCount; ++I)
    for (TPart Part : {KeysPart, PadPart}) {
      TPartBinding &B = FParts[Index(static_cast<TAction>(I), Part)];
      B = TPartBinding();
      B.Inputs = DefaultInputs(static_cast<TAction>(I), Part);
    }
  FRefusals.clear();
  FPending.clear();
  FLines = 0;
}

// Key is matched as an action name first, then as "Pad" plus a name. The length check needs at
// least one character after the prefix, so a bare "Pad" names nothing.
bool TBindings::ReadLine(std::string_view Key, std::string_view Value) {
  TPart Part = KeysPart;
  std::optional<TAction> Action = ActionFromName(Key);
  if (!Action && Key.size() > 3 && SameText(Key.substr(0, 3), PadPrefix)) {
    Action = ActionFromName(Key.substr(3));
    Part = PadPart;
  }
  if (!Action) return false;
  // Refused lines also use up an order number, so that their messages sort into file order next to
  // those Resolve adds.
  const int Order = ++FLines;
  const std::string Line = std::string(Key) + "=" + std::string(Value);
  std::vector<TInput> Inputs;
  std::string Error;
  // Splits on commas and trims spaces and tabs. Empty names are skipped ("Left,,Right" or a
  // trailing comma is fine), repeats are kept once, and the first unknown name ends the loop with
  // that error.
  while (Error.empty()) {
    const size_t Comma = Value.find(',');
    const std::string_view Name = Trim(Value.substr(0, Comma));
    if (!Name.empty()) {
      const auto Input = Part == KeysPart ? KeyInputFromName(Name) : PadInputFromName(Name);
      if (!Input)
        Error = Part == KeysPart ? "no key is called \"" + std::string(Name) + "\""
                                 : "no controller button is called \"" + std::string(Name) + "\"";
      else if (std::find(Inputs.begin(), Inputs.end(), *Input) == Inputs.end())
        Inputs.push_back(*Input);
    }
    if (Comma == std::string_view::npos) break;
    Value.remove_prefix(Comma + 1);
  }
  if (Error.empty() && Inputs.empty()) Error = "it names no key";
  // A refused line leaves the part as it was, including any earlier accepted line for the same
  // part.
  if (!Error.empty()) {
    FPending.push_back({Order, Line + " refused: " + Error});
    return true;
  }
  // An accepted line replaces the part's inputs outright; conflicts with other lines are checked
  // only in Resolve.
  TPartBinding &B = FParts[Index(*Action, Part)];
  B.Inputs = std::move(Inputs);
  B.Set = true;
  B.Order = Order;
  B.Line = Line;
  return true;
}

// Answers the first action in enum order, live with Action, whose part holds Input. Both parts are
// searched whatever Input's kind. With SetOnly, parts at their default are ignored, so only lines
// and edits count as holders.
std::optional<TAction> TBindings::Holder(TAction Action, const TInput &Input, bool SetOnly) const {
  for (size_t I = 0; I < ActionCount; ++I) {
    const TAction Other = static_cast<TAction>(I);
    if (!LiveTogether(Action, Other)) continue;
    for (TPart Part : {KeysPart, PadPart}) {
      const TPartBinding &B = FParts[Index(Other, Part)];
      if ((B.Set || !SetOnly) && std::find(B.Inputs.begin(), B.Inputs.end(), Input) != B.Inputs.end()) return Other;
    }
  }
  return std::nullopt;
}

void TBindings::Settle() {
  // Parts at their default give up what a set part of an action live with them holds.
  for (size_t I = 0; I < ActionCount; ++I)
    for (TPart Part : {KeysPart, PadPart}) {
      const TAction Action = static_cast<TAction>(I);
      TPartBinding &B = FParts[Index(Action, Part)];
      if (B.Set) continue;
      B.Inputs = DefaultInputs(Action, Part);
      // Set parts are left as they are, so a set part always beats a default. The recompute starts
      // from the default each time, so inputs freed by a refused or restored line come back.
      std::erase_if(B.Inputs, [&](const TInput &Input) { return Holder(Action, Input, true).has_value(); });
    }
}

// Screenshot and Console have no controller defaults, so only their keys part can be stranded.
std::optional<std::pair<TAction, TBindings::TPart>> TBindings::Stranded() const {
  for (size_t I = 0; I < ActionCount; ++I) {
    const TAction Action = static_cast<TAction>(I);
    if (!NeverWithoutKey(Action)) continue;
    for (TPart Part : {KeysPart, PadPart})
      if (FParts[Index(Action, Part)].Inputs.empty() && !DefaultInputs(Action, Part).empty())
        return std::pair{Action, Part};
  }
  return std::nullopt;
}

std::string TBindings::LastInputReason(TAction Action, TPart Part, const TInput &Input) {
  const std::string Name = ActionName(Action);
  const char *Kind = Part == KeysPart ? "key" : "controller button";
  return InputName(Input) + " is the only " + Kind + " left to " + Name + ", which must always have one; give " +
         Name + " another " + Kind + " first";
}

// Sorting by Order puts the lines in file order. Clearing every Set flag first makes Holder see
// only lines already re-accepted, so of two conflicting lines the later one is refused.
void TBindings::Resolve() {
  // Set parts in file order: each one is checked against those accepted before it.
  std::vector<std::pair<int, size_t>> Lines;
  for (size_t I = 0; I < FParts.size(); ++I)
    if (FParts[I].Set) Lines.emplace_back(FParts[I].Order, I);
  std::sort(Lines.begin(), Lines.end());
  for (auto &[Order, I] : Lines) FParts[I].Set = false;
  for (const auto &[Order, I] : Lines) {
    TPartBinding &B = FParts[I];
    // Index stores action * 2 + part, so halving it gives the action back.
    const TAction Action = static_cast<TAction>(I / 2);
    std::string Error;
    for (const TInput &Input : B.Inputs)
      if (const auto Other = Holder(Action, Input, true); Other && Error.empty())
        Error = InputName(Input) + " is already bound to " + ActionName(*Other);
    if (Error.empty())
      B.Set = true;
    else
      FPending.push_back({Order, B.Line + " refused: " + Error});
  }
  // Besides stripping claimed defaults, this gives parts refused just above their defaults back in
  // place of the refused line's inputs.
  Settle();
  // An action that must always have a key and lost its last one to the lines: the latest of
  // the lines holding one of its default inputs is refused, until none is left without. A
  // refused line only gives inputs back, so this ends.
  while (const auto Lost = Stranded()) {
    const auto [Keyless, Part] = *Lost;
    const std::vector<TInput> Defaults = DefaultInputs(Keyless, Part);
    // FParts.size() means no candidate yet. Example: Pause=C at order 1 strands Console, whose
    // default is C; Pause's keys part is the only set holder of C, so it is refused and Console
    // gets C back.
    size_t Latest = FParts.size();
    TInput Taken;
    for (size_t I = 0; I < FParts.size(); ++I) {
      const TPartBinding &B = FParts[I];
      if (!B.Set || !LiveTogether(static_cast<TAction>(I / 2), Keyless)) continue;
      for (const TInput &Input : B.Inputs)
        if (std::find(Defaults.begin(), Defaults.end(), Input) != Defaults.end() &&
            (Latest == FParts.size() || B.Order > FParts[Latest].Order)) {
          Latest = I;
          Taken = Input;
        }
    }
    if (Latest == FParts.size()) break;  // cannot happen: only set lines take defaults
    TPartBinding &B = FParts[Latest];
    B.Set = false;
    FPending.push_back({B.Order, B.Line + " refused: " + LastInputReason(Keyless, Part, Taken)});
    // The refused part now counts as a default, so Settle gives it back its default inputs minus
    // claimed ones. Stranded is then checked again.
    Settle();
  }
  // Stable, so refusals from ReadLine and Resolve end up in file order; they are appended to
  // FRefusals, which only Clear empties.
  std::stable_sort(FPending.begin(), FPending.end(),
                   [](const auto &A, const auto &B) { return A.first < B.first; });
  for (auto &[Order, Text] : FPending) FRefusals.push_back(std::move(Text));
  FPending.clear();
}

// Parts at their default are omitted, so reading the text back into a fresh TBindings leaves them
// at their defaults.
std::string TBindings::SaveToText() const {
  std::string Text;
  for (size_t I = 0; I < ActionCount; ++I)
    for (TPart Part : {KeysPart, PadPart}) {
      const TPartBinding &B = FParts[Index(static_cast<TAction>(I), Part)];
      if (!B.Set) continue;
      if (Part == PadPart) Text += PadPrefix;
      Text += ActionNames[I];
      Text += '=';
      for (size_t K = 0; K < B.Inputs.size(); ++K) Text += (K == 0 ? "" : ", ") + InputName(B.Inputs[K]);
      Text += '\n';
    }
  return Text;
}

std::vector<TInput> TBindings::Inputs(TAction Action) const {
  std::vector<TInput> All = Inputs(Action, KeysPart);
  const std::vector<TInput> &Buttons = Inputs(Action, PadPart);
  All.insert(All.end(), Buttons.begin(), Buttons.end());
  return All;
}

bool TBindings::Bound(TAction Action, const TInput &Input) const {
  // Mouse inputs live in the keys part, as a keys line stores them.
  const std::vector<TInput> &Part = Inputs(Action, Input.Kind == TInputKind::Pad ? PadPart : KeysPart);
  return std::find(Part.begin(), Part.end(), Input) != Part.end();
}

std::string TBindings::Bind(TAction Action, const TInput &Input, bool Replace, std::optional<TAction> *TakenFrom) {
  if (TakenFrom != nullptr) TakenFrom->reset();
  if (InputName(Input).empty()) return "that key has no name the game knows";
  if (const auto Other = Holder(Action, Input, true))
    return InputName(Input) + " is already bound to " + ActionName(*Other);
  // Computed before the change, this may name an action holding Input only as a default; that
  // action loses Input, and it is reported through TakenFrom on success.
  const std::optional<TAction> Holding = Holder(Action, Input, false);
  // A copy of every part, so a stranding edit can be undone whole.
  const auto Before = FParts;
  const TPart Part = Input.Kind == TInputKind::Pad ? PadPart : KeysPart;
  TPartBinding &B = FParts[Index(Action, Part)];
  // Replace empties the whole part, mouse buttons included when Input is a key.
  if (Replace) B.Inputs.clear();
  if (std::find(B.Inputs.begin(), B.Inputs.end(), Input) == B.Inputs.end()) B.Inputs.push_back(Input);
  B.Set = true;
  // The edit becomes the newest line, so a later Resolve prefers it over nothing read earlier; an
  // empty Line marks that it came from no file.
  B.Order = ++FLines;
  B.Line.clear();
  Settle();
  // Only the action that lost Input as a default can be stranded here, so Input is named as the
  // last one taken.
  if (const auto Lost = Stranded()) {
    FParts = Before;
    return LastInputReason(Lost->first, Lost->second, Input);
  }
  if (TakenFrom != nullptr) *TakenFrom = Holding;
  return {};
}

std::string TBindings::RestoreDefault(TAction Action, TPart Part) {
  const auto Before = FParts;
  // Unsetting lets Settle rebuild the part from its defaults minus inputs that set parts of live
  // actions hold.
  FParts[Index(Action, Part)].Set = false;
  Settle();
  // Example: with Console=F5 and Pause=C set, restoring Console's keys leaves it empty because
  // Pause holds C. FParts is restored and the answer is "C, the default of Console, is bound to
  // Pause; Console keeps what it has".
  if (Stranded()) {
    FParts = Before;
    const std::vector<TInput> Defaults = DefaultInputs(Action, Part);
    const auto Other = Holder(Action, Defaults.front(), true);
    const std::string Name = ActionName(Action);
    return InputName(Defaults.front()) + ", the default of " + Name + ", is bound to " +
           (Other ? ActionName(*Other) : "another action") + "; " + Name + " keeps what it has";
  }
  return {};
}
