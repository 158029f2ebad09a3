// The game window beyond the keyboard: mouse and controller steering, pausing, resting
// while the game is out of sight, frame pacing and screenshots.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "options/Controls.h"
#include "platform/Exceptions.h"
#include "platform/GL.h"
#include "platform/Input.h"
#include "platform/Screenshot.h"
#include "platform/Window.h"
#include "shell/WinKelto.h"
#include "sound/SoundSystem.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/glMenu.h"

namespace {

int16_t Signed16(uint32_t Word) { return static_cast<int16_t>(static_cast<uint16_t>(Word)); }

}  // namespace

bool TKeltoScreen::Resting() const {
  if (GlobalSystem == nullptr) return false;
  if (WindowMinimised) return true;
  if (!WindowFocused && FControls->PauseOnFocusLoss()) return true;
  return GlobalSystem->Paused && !GlobalSystem->ShowingCredits;
}

void TKeltoScreen::UpdateMouseCapture() {
  const TSystem *S = GlobalSystem;
  const bool Wanted = S != nullptr && HandleAllocated() && WindowFocused && !WindowMinimised &&
                      FControls->MouseSensitivity() > 0 && S->PointRunning() && !S->Paused && !S->MenuShown &&
                      !S->ShowingCredits && !S->Executor->Active;
  if (!Wanted) {
    MouseMotionX = MouseMotionY = 0;
    MouseLeadX = MouseLeadY = 0;
  }
  if (Wanted != MouseCaptured()) CaptureMouse(Handle(), Wanted);
}

void TKeltoScreen::ApplyControls() {
  Pacer.SetRate(FControls->MaxFrameRate());
  if (FControls->VSync() != FVSyncApplied && RC() != nullptr) {
    // Drivers that refuse keep their own setting; the game runs either way.
    SetSwapInterval(FControls->VSync());
    FVSyncApplied = FControls->VSync();
  }
  EnableGamepads(FControls->Gamepad());
}

int TKeltoScreen::IdleWait() {
  if (GlobalSystem == nullptr) return 0;
  if (Resting()) {
    UpdateMouseCapture();
    if (FNeedsRedraw && !WindowMinimised) return 0;  // Idle draws the still picture once
    FRested = true;
    return -1;
  }
  // Messages are taken while most of the wait passes; the last stretch is slept exactly.
  const int64_t Left = Pacer.MicrosecondsToNextFrame();
  if (Left > 2000) return static_cast<int>((Left - 1000) / 1000);
  Pacer.SleepUntilDue();
  return 0;
}

void TKeltoScreen::DrawStill() {
  FRested = true;
  UpdateMouseCapture();
  if (WindowMinimised || !FNeedsRedraw) return;
  FNeedsRedraw = false;
  try {
    RenderFrame();
  } catch (const std::exception &E) {
    if (GlobalSystem != nullptr) GlobalSystem->Messages->AddMessage(std::string("ERROR: ") + E.what());
  }
}

void TKeltoScreen::WndProc(TMessage &Message) {
  if (Message.Msg != WM_MOUSEMOVE && Message.Msg != WM_INPUT) FNeedsRedraw = true;
  TGLScreen::WndProc(Message);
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
  MouseMotionX += Signed16(LoWord(Message.LParam));
  MouseMotionY += Signed16(HiWord(Message.LParam));
}

void TKeltoScreen::WMGamepadRemoved(TMessage &Message) {
  if (GlobalSystem != nullptr) GlobalSystem->PauseRunningPoint();
  UpdateMouseCapture();
}

void TKeltoScreen::SaveScreenshot() {
  ScreenshotWanted = false;
  int Width = 0, Height = 0;
  Handle()->GetClientSize(Width, Height);
  std::string Error;
  std::filesystem::path Path;
  const std::filesystem::path Pictures = PicturesFolder();
  std::error_code Code;
  if (Pictures.empty()) {
    Error = "no pictures folder (HOME is not set)";
  } else if (std::filesystem::create_directories(Pictures / "Kelto3D", Code); Code) {
    Error = "cannot create " + (Pictures / "Kelto3D").string() + ": " + Code.message();
  } else if (Width <= 0 || Height <= 0) {
    Error = "the window has no picture";
  } else {
    // The back buffer still holds the frame just drawn; rows come bottom-up.
    std::vector<uint8_t> Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Pixels.data());
    const size_t Row = static_cast<size_t>(Width) * 3;
    for (int y = 0; y < Height / 2; ++y)
      std::swap_ranges(Pixels.begin() + static_cast<std::ptrdiff_t>(y * Row),
                       Pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * Row),
                       Pixels.begin() + static_cast<std::ptrdiff_t>((Height - 1 - y) * Row));
    const std::string Name = ScreenshotName(std::time(nullptr));
    Path = Pictures / "Kelto3D" / Name;
    // Two pictures within one second get a number.
    for (int Number = 2; std::filesystem::exists(Path, Code) && Number < 100; ++Number)
      Path = Pictures / "Kelto3D" / (Name.substr(0, Name.size() - 4) + "-" + std::to_string(Number) + ".png");
    WritePngFile(Path, Width, Height, Pixels, Error);
  }
  // The picture's name would not fit the message line (about 36 characters); it is the newest
  // file in the pictures folder.
  if (Error.empty())
    GlobalSystem->Messages->AddMessage("Screenshot saved");
  else
    GlobalSystem->Messages->AddMessage("Screenshot failed: " + Error);
  FNeedsRedraw = true;  // a resting game shows the message too
}
