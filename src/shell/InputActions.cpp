// Where a key, a mouse button or a controller button goes. Every device's inputs become the
// game's actions through the player's bindings (options/Bindings.h); this file says what
// each action does.
//
// Presses: MenuUp and MenuDown act on key-down, auto-repeat included, while the menu is
// shown; Pause and Screenshot on a key's first key-down. Console, MenuBack, MenuChoose and
// Continue act on the character a key types (typed text has always driven them, so that a
// typed 'c' opens the console and Escape steps the menu back), on the key-down of a key that
// types no character, and on a mouse or controller button press. Any typed character also
// ends the credits. While the console is open typed characters are its text, and mouse and
// controller buttons do nothing; so it is while the address line of JOIN GAME shows, except
// that a button bound to MenuBack leaves it. Over the replay list MenuUp and MenuDown move its
// selection, MenuChoose plays, KeepReplay keeps, the Delete key asks to remove a kept one (Y or
// N answer) and MenuBack returns to the menu.
// Held inputs: steering and the free camera, read once a frame by ProcessKeys. The mouse's
// and the stick's analogue steering add to the same velocity (AddSteering).
// Main thread only.
#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/Geometry.h"
#include "options/Controls.h"
#include "platform/Input.h"
#include "platform/Keyboard.h"
#include "shell/FrameTrace.h"
#include "shell/NetPlay.h"
#include "shell/WinKelto.h"
#include "sound/SoundSystem.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "sim/Paddle.h"
#include "world/glMenu.h"

namespace {

constexpr const char *MenuSound = "Data\\Menu.mp3";
// Paddle movement per pixel of mouse motion at MouseSensitivity 1, world units: a sweep of
// about 330 pixels crosses the tube's free width.
constexpr float MouseUnitsPerPixel = 0.03f;
// Stick deflection (0 to 1) below which a controller does not steer; beyond it the
// deflection is scaled so that steering grows from 0 at the dead zone to full at the rim.
constexpr float StickDeadZone = 0.25f;
// The most mouse motion kept for the paddle to catch up with, world units per axis: the
// tube's diameter, so that pulling against the wall never winds up a long way back.
constexpr float MaxMouseLead = 20.0f;

// A message parameter's low or high word read as a signed 16-bit count.
int16_t SignedWord(uint32_t Word) { return static_cast<int16_t>(static_cast<uint16_t>(Word)); }

bool Has(const TKeltoScreen::TActionSet &Actions, TAction Action) {
  return Actions.test(static_cast<size_t>(Action));
}

// The actions that act like a typed character.
TKeltoScreen::TActionSet TypedActions() {
  TKeltoScreen::TActionSet Set;
  for (TAction Action : {TAction::Console, TAction::MenuBack, TAction::MenuChoose, TAction::Continue})
    Set.set(static_cast<size_t>(Action));
  return Set;
}

// The stick's steering of the near paddle, added to V (units per ms).
void AddStickSteering(TVector3 &V, const TGamepadState &G) {
  const float SteerSpeed = TKeltoScreen::SteerSpeed;
  const float Deflection = std::hypot(G.StickX, G.StickY);
  if (Deflection > StickDeadZone) {
    const float Gain = std::min(1.0f, (Deflection - StickDeadZone) / (1 - StickDeadZone)) / Deflection;
    V.x += G.StickY * Gain * SteerSpeed;
    V.y -= G.StickX * Gain * SteerSpeed;
  }
}

}  // namespace

TKeltoScreen::TActionSet TKeltoScreen::ActionsOf(const TInput &Input) const {
  TActionSet Actions;
  for (size_t I = 0; I < ActionCount; ++I)
    if (FControls->Bindings().Bound(static_cast<TAction>(I), Input)) Actions.set(I);
  return Actions;
}

bool TKeltoScreen::Held(TAction Action, TBindings::TPart Device, int Pad) const {
  for (const TInput &Input : FControls->Bindings().Inputs(Action, Device)) {
    switch (Input.Kind) {
      case TInputKind::Key:
        if (Input.Code < Keys.size() && Keys[Input.Code]) return true;
        break;
      case TInputKind::Mouse:
        if (Input.Code < MouseButtons.size() && MouseButtons[Input.Code]) return true;
        break;
      case TInputKind::Pad:
        if (GamepadButtonHeld(Input.Code, Pad)) return true;
        break;
    }
  }
  return false;
}

void TKeltoScreen::AddHeldSteering(TVector3 &V, TBindings::TPart Device, int Pad) const {
  // Left is +y, down is +x: the paddle's plane seen from behind it.
  if (Held(TAction::SteerLeft, Device, Pad)) V.y += SteerSpeed;
  if (Held(TAction::SteerRight, Device, Pad)) V.y -= SteerSpeed;
  if (Held(TAction::SteerDown, Device, Pad)) V.x += SteerSpeed;
  if (Held(TAction::SteerUp, Device, Pad)) V.x -= SteerSpeed;
}

void TKeltoScreen::AddPlayerTwoSteering(TVector3 &V, bool OwnPad) const {
  constexpr int PlayerTwoPad = 1;
  for (TBindings::TPart Device : {TBindings::KeysPart, TBindings::PadPart}) {
    if (Device == TBindings::PadPart && GamepadCount() == 0) break;
    const int Pad = OwnPad ? PlayerTwoPad : AnyGamepad;
    if (Held(TAction::P2SteerLeft, Device, Pad)) V.y -= SteerSpeed;
    if (Held(TAction::P2SteerRight, Device, Pad)) V.y += SteerSpeed;
    if (Held(TAction::P2SteerDown, Device, Pad)) V.x += SteerSpeed;
    if (Held(TAction::P2SteerUp, Device, Pad)) V.x -= SteerSpeed;
  }
  if (OwnPad) {
    // Player one's stick and steering buttons on player two's controller, seen from the far
    // end: left and right swap, up and down stay.
    TVector3 Own{0, 0, 0};
    AddStickSteering(Own, ReadGamepads(PlayerTwoPad));
    AddHeldSteering(Own, TBindings::PadPart, PlayerTwoPad);
    V.x += Own.x;
    V.y -= Own.y;
  }
  V.x = std::clamp(V.x, -SteerSpeed, SteerSpeed);
  V.y = std::clamp(V.y, -SteerSpeed, SteerSpeed);
}

void TKeltoScreen::ProcessKeys() {
  TSystem &S = *GlobalSystem;
  FrameInput = TFrameInput{};
  FrameInput.DeltaTime = FrameTime;
  NetSteering = TTickInput{};
  // A replay steers and moves the camera itself.
  if (!S.TakesPlayInput() || S.Replaying()) return;
  if (Net) {
    // The session schedules the steering for both worlds; the joiner looks from the far
    // end, where their left is the world's -y.
    if (Net->Playing() && S.World.RoundState == 0) {
      TVector3 V{0, 0, 0};
      AddHeldSteering(V, TBindings::KeysPart);
      AddSteering(V);
      NetSteering = {V.x, Net->Joiner() ? -V.y : V.y, 0};
    }
    return;
  }

  if (S.World.RoundState == 0 && !S.World.DemoMode) {
    // In a match with two controllers the first steers player one, the second player two.
    const bool PadEach = S.World.TwoPlayers && GamepadCount() >= 2;
    TVector3 V{0, 0, 0};
    AddHeldSteering(V, TBindings::KeysPart);
    AddSteering(V, PadEach ? 0 : AnyGamepad);
    FrameInput.Paddles[0] = {true, V.x, V.y};
    if (S.World.TwoPlayers) {
      TVector3 V2{0, 0, 0};
      AddPlayerTwoSteering(V2, PadEach);
      FrameInput.Paddles[1] = {true, V2.x, V2.y};
    }
  }

  if (S.World.AutoMoveCamera) return;
  const auto HeldAny = [this](TAction Action) {
    return Held(Action, TBindings::KeysPart) || (GamepadCount() > 0 && Held(Action, TBindings::PadPart));
  };
  // The free camera moves with the world's frame: its moves are part of the frame's input.
  static constexpr std::pair<TAction, TCameraMove> CameraKeys[] = {
      {TAction::CameraForward, CameraMoveForward},   {TAction::CameraBack, CameraMoveBack},
      {TAction::CameraPitchUp, CameraMovePitchUp},   {TAction::CameraPitchDown, CameraMovePitchDown},
      {TAction::CameraYawLeft, CameraMoveYawLeft},   {TAction::CameraYawRight, CameraMoveYawRight},
  };
  for (const auto &[Action, Move] : CameraKeys)
    if (HeldAny(Action)) FrameInput.CameraMoves |= Move;
}

void TKeltoScreen::AddSteering(TVector3 &V, int Pad) {
  // The mouse leads, the paddle follows as fast as the keys move it: right is -y, down is
  // +x, as for the cursor keys. Motion the paddle cannot follow at once is caught up with
  // over the next frames.
  const float Scale = MouseUnitsPerPixel * FControls->MouseSensitivity();
  MouseLeadX = std::clamp(MouseLeadX + static_cast<float>(MouseMotionY) * Scale, -MaxMouseLead, MaxMouseLead);
  MouseLeadY = std::clamp(MouseLeadY - static_cast<float>(MouseMotionX) * Scale, -MaxMouseLead, MaxMouseLead);
  MouseMotionX = MouseMotionY = 0;
  const float GameTime = FrameTime * GlobalSystem->World.TimeFactor;  // what the paddle will move for
  if (GameTime > 0 && std::isfinite(GameTime) && (MouseLeadX != 0 || MouseLeadY != 0)) {
    const float Vx = std::clamp(MouseLeadX / GameTime, -SteerSpeed, SteerSpeed);
    const float Vy = std::clamp(MouseLeadY / GameTime, -SteerSpeed, SteerSpeed);
    MouseLeadX -= Vx * GameTime;
    MouseLeadY -= Vy * GameTime;
    V.x += Vx;
    V.y += Vy;
  }

  if (GamepadCount() > 0) {
    AddStickSteering(V, ReadGamepads(Pad));
    AddHeldSteering(V, TBindings::PadPart, Pad);
  }
  // Every device together is no faster than the cursor keys.
  V.x = std::clamp(V.x, -SteerSpeed, SteerSpeed);
  V.y = std::clamp(V.y, -SteerSpeed, SteerSpeed);
}

void TKeltoScreen::PressInput(const TInput &Input, bool Repeat) {
  if (GlobalSystem == nullptr) return;
  TSystem &S = *GlobalSystem;
  const bool Typing = S.Executor->Active || S.EnteringAddress;
  if (Typing && Input.Kind != TInputKind::Key) {
    // A controller's or mouse's MenuBack still leaves the address line (it types nothing).
    if (S.EnteringAddress && Has(ActionsOf(Input), TAction::MenuBack)) S.AddressKeyPress('\x1b');
    return;
  }
  TActionSet Actions = ActionsOf(Input);
  const bool TypesCharacter = Input.Kind == TInputKind::Key && KeyTypesCharacter(Input.Code);
  if (Input.Kind == TInputKind::Key) FKeyHeldPause = 0;
  if (!Repeat) {
    if (Has(Actions, TAction::Screenshot)) ScreenshotWanted = true;
    // Over the replay list it keeps the selected one, elsewhere the last point.
    if (Has(Actions, TAction::KeepReplay)) {
      if (S.ShowingReplays)
        S.KeepSelectedReplay();
      else
        KeepLastReplay();
    }
    if (S.ShowingReplays && !Typing && Input.Kind == TInputKind::Key && Input.Code == VK_DELETE)
      S.AskRemoveSelectedReplay();
    // An input bound to Pause and MenuBack holds the point where it can, steps the menu
    // otherwise.
    if (Has(Actions, TAction::Pause) && !Typing && TogglePause()) {
      Actions.reset(static_cast<size_t>(TAction::MenuBack));
      if (TypesCharacter) FKeyHeldPause = Input.Code;
    }
  }
  if (S.MenuShown || (S.ShowingReplays && !Typing)) {
    if (Has(Actions, TAction::MenuUp))
      MoveMenuSelection(-1);
    else if (Has(Actions, TAction::MenuDown))
      MoveMenuSelection(1);
  }
  // A key that types a character acts through it (WMChar).
  Actions &= TypedActions();
  if (TypesCharacter || Typing || Actions.none()) return;
  ActOnTyped(Actions);
}

void TKeltoScreen::ActOnTyped(const TActionSet &Actions) {
  TSystem &S = *GlobalSystem;
  try {
    // The records screen goes back to the menu on any key; a replay ends on MenuBack and
    // takes no Continue.
    if (S.ShowingRecords) {
      S.ShowingRecords = false;
      S.MenuShown = true;
      return;
    }
    // The replay list: MenuChoose plays the selected replay, MenuBack returns (or answers no).
    if (S.ShowingReplays) {
      if (Has(Actions, TAction::MenuBack)) {
        S.CloseReplays();
      } else if (Has(Actions, TAction::MenuChoose) && !S.AskingRemove) {
        S.Sound->PlaySound(MenuSound);
        S.PlaySelectedReplay();
        UpdateMouseCapture();
      }
      return;
    }
    if (Net) {
      if (Has(Actions, TAction::Console)) S.Executor->Active = true;
      if (Has(Actions, TAction::MenuBack))
        Net->Leave();
      else if (Has(Actions, TAction::Continue) && Net->Playing() && (S.World.RoundState != 0 || S.World.DemoMode))
        Net->AskNextPoint();
      return;
    }
    if (S.Replaying() && !S.MenuShown && Has(Actions, TAction::MenuBack)) {
      S.EndReplay();
      UpdateMouseCapture();
      return;
    }
    if (Has(Actions, TAction::Console)) S.Executor->Active = true;
    if (Has(Actions, TAction::MenuBack)) {
      if (S.MenuShown && S.Menu->Current->Parent != nullptr)
        S.Menu->Back();
      else
        S.MenuShown = !S.MenuShown;
    }
    if (S.MenuShown) {
      if (Has(Actions, TAction::MenuChoose)) {
        S.Sound->PlaySound(MenuSound);
        S.Menu->ChooseSelected();
      }
      return;
    }
    if (S.ShowingCredits) {
      S.EndCredits();
    } else if (Has(Actions, TAction::Continue) && (S.World.RoundState != 0 || S.World.DemoMode) && !S.Replaying()) {
      S.Restart(false);
    }
  } catch (const std::exception &E) {
    // Rebuilds are posted, so the game system is still the one we started with.
    if (GlobalSystem != nullptr) GlobalSystem->Messages->AddMessage(std::string("Error: ") + E.what());
  }
}

bool TKeltoScreen::TogglePause() {
  if (GlobalSystem == nullptr || Net || !GlobalSystem->TogglePause()) return false;
  UpdateMouseCapture();
  return true;
}

void TKeltoScreen::MoveMenuSelection(int Step) {
  if (GlobalSystem->ShowingReplays) {
    if (GlobalSystem->AskingRemove) return;
    GlobalSystem->SelectReplay(Step);
  } else if (Step < 0) {
    GlobalSystem->Menu->SelectPrevious();
  } else {
    GlobalSystem->Menu->SelectNext();
  }
  GlobalSystem->Sound->PlaySound(MenuSound);
}

void TKeltoScreen::TypeCharacter(char Key) {
  TMessage Message;
  Message.Msg = WM_CHAR;
  Message.WParam = static_cast<uint8_t>(Key);
  WMChar(Message);
}

void TKeltoScreen::WMKeyDown(TMessage &Message) {
  DefaultHandler(Message);
  const uint32_t Key = Message.WParam & 0xFFFF;
  Keys[Key] = true;
  const bool Repeat = (Message.LParam & 0x40000000u) != 0;
  PressInput({TInputKind::Key, Key}, Repeat);
  if (!Repeat) TraceKey(Key, true);
}

void TKeltoScreen::WMKeyUp(TMessage &Message) {
  DefaultHandler(Message);
  Keys[Message.WParam & 0xFFFF] = false;
  TraceKey(Message.WParam & 0xFFFF, false);
}

void TKeltoScreen::WMChar(TMessage &Message) {
  if (GlobalSystem == nullptr) return;
  TSystem &S = *GlobalSystem;
  const char Key = static_cast<char>(Message.WParam & 0xFF);
  if (S.Executor->Active) {
    try {
      S.Executor->KeyPress(Key);
    } catch (const std::exception &E) {
      if (GlobalSystem != nullptr) GlobalSystem->Messages->AddMessage(std::string("Error: ") + E.what());
    }
    return;
  }
  if (S.EnteringAddress) {
    S.AddressKeyPress(Key);
    return;
  }
  // The replay list's question takes Y or N, whatever they are bound to.
  if (S.ShowingReplays && S.AskingRemove && (Key == 'y' || Key == 'Y' || Key == 'n' || Key == 'N')) {
    S.AnswerRemove(Key == 'y' || Key == 'Y');
    return;
  }
  const uint32_t KeyCode = VirtualKeyOfCharacter(Key);
  TActionSet Actions;
  if (KeyCode != 0) Actions = ActionsOf({TInputKind::Key, KeyCode}) & TypedActions();
  if (KeyCode != 0 && KeyCode == FKeyHeldPause) Actions.reset(static_cast<size_t>(TAction::MenuBack));
  FKeyHeldPause = 0;
  ActOnTyped(Actions);
}

void TKeltoScreen::WMMouseButton(TMessage &Message) {
  uint32_t Button = MouseLeft;
  if (Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_RBUTTONUP) Button = MouseRight;
  if (Message.Msg == WM_MBUTTONDOWN || Message.Msg == WM_MBUTTONUP) Button = MouseMiddle;
  const bool Down = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_MBUTTONDOWN;
  MouseButtons[Button] = Down;
  if (Down) PressInput({TInputKind::Mouse, Button}, false);
}

void TKeltoScreen::WMGamepadButtonDown(TMessage &Message) { PressInput({TInputKind::Pad, Message.WParam}, false); }

void TKeltoScreen::UpdateMouseCapture() {
  const TSystem *S = GlobalSystem;
  const bool Wanted = S != nullptr && HandleAllocated() && WindowFocused && !WindowMinimised &&
                      FControls->MouseSensitivity() > 0 && S->PointRunning() && S->TakesPlayInput() &&
                      !S->ShowingCredits && !S->Replaying();
  if (!Wanted) {
    MouseMotionX = MouseMotionY = 0;
    MouseLeadX = MouseLeadY = 0;
  }
  if (Wanted != MouseCaptured()) CaptureMouse(Handle(), Wanted);
}

void TKeltoScreen::WMActivate(TMessage &Message) {
  WindowFocused = LoWord(Message.WParam) != WA_INACTIVE;
  WindowMinimised = HiWord(Message.WParam) != 0;
  if (GlobalSystem != nullptr && (WindowMinimised || (!WindowFocused && FControls->PauseOnFocusLoss())))
    GlobalSystem->PauseRunningPoint();
  UpdateMouseCapture();
}

void TKeltoScreen::WMInput(TMessage &Message) {
  if (!MouseCaptured()) return;
  MouseMotionX += SignedWord(LoWord(Message.LParam));
  MouseMotionY += SignedWord(HiWord(Message.LParam));
}

void TKeltoScreen::WMGamepadRemoved(TMessage &Message) {
  if (GlobalSystem != nullptr) GlobalSystem->PauseRunningPoint();
  UpdateMouseCapture();
}

