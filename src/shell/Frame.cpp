// One frame of the game, read top to bottom, and how the loop rests between frames.
//
// TGLScreen::Run takes the window's messages (InputActions.cpp says where each input goes)
// and, whenever none is waiting, asks IdleWait how long to wait; at 0 it calls Idle, which
// is the frame:
//   input    the pacing, swap and controller settings as the console left them; the
//            pointer capture; the held actions (steering, free camera) for the world
//   update   the game system advances by the frame's real time; what a paused game still
//            advances (the credits' clock) is the game system's choice (TSystem::Advance)
//   or rest  while the game rests (Resting) nothing advances and the picture is drawn at
//            most once more, when a message may have changed it
//   pacing   the frame's start was timed by the pacer, which IdleWait sleeps on
//   render   the scene and overlay (TSystem::Render), a screenshot when one was asked for
//   swap     the picture shown; the frame-rate line once a second
// Errors inside a frame become the message "ERROR: ..." and the next frame's time also
// covers the failed one. Main thread only.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "options/Controls.h"
#include "options/DisplayOptions.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "platform/Input.h"
#include "platform/Screenshot.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "shell/FrameTrace.h"
#include "shell/NetPlay.h"
#include "shell/WinKelto.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

void TKeltoScreen::RenderFrame() {
  // Drawn at the picture's own size off screen, then scaled into the window with black bars.
  if (FPicture) FPicture->Bind();
  GlobalSystem->Render();
  if (FPicture) FPicture->Present(Width(), Height(), FLayout.X, FLayout.Y, FLayout.Width, FLayout.Height);
  glFlush();
  if (ScreenshotWanted) SaveScreenshot();
  SwapBuffers(DC());
}

void TKeltoScreen::Idle() {
  if (Resting()) {
    DrawStill();
    if (GlobalSystem != nullptr) TraceStill(*GlobalSystem, TimeGetTime(), WindowFocused);
    return;
  }
  try {
    // Pacing: this frame starts now; time spent resting is no game time and no frame time.
    ApplyControls();
    if (FRested) {
      FRested = false;
      LastFrameTime = FPSTime = TimeGetTime();
      FrameCount = 0;
      Pacer.Restart();
    }
    Pacer.FrameStarted();
    const uint32_t Now = TimeGetTime();
    const float DeltaTime = ElapsedMilliseconds(Now, LastFrameTime);
    FrameTime = DeltaTime;

    // Input: the pointer and the held actions.
    UpdateMouseCapture();
    ProcessKeys();

    // Update: the game decides what moves, also while a point is held.
    if (!Net)
      GlobalSystem->Advance(FrameInput);
    else if (!Net->Frame(Now, DeltaTime, NetSteering, FrameInput))
      Net.reset();

    // Render and swap.
    RenderFrame();
    FNeedsRedraw = false;

    ++FrameCount;
    const uint32_t Period = Now - FPSTime;
    if (Period > 1000) {
      if (GlobalOptions->ShowFrameRate())
        GlobalSystem->Messages->SetStatus("FrameRate", Format("FPS: %.2f", FrameCount * 1000.0 / Period));
      FPSTime = Now;
      FrameCount = 0;
    }
    LastFrameTime = Now;
  } catch (const std::exception &E) {
    // The next frame's time also covers the failed one.
    if (GlobalSystem != nullptr) GlobalSystem->Messages->AddMessage(std::string("ERROR: ") + E.what());
  }
  if (GlobalSystem != nullptr) TraceFrame(*GlobalSystem, TimeGetTime(), WindowFocused);
}

bool TKeltoScreen::Resting() const {
  if (GlobalSystem == nullptr || Net) return false;  // the other player waits for none
  if (WindowMinimised) return true;
  if (!WindowFocused && FControls->PauseOnFocusLoss()) return true;
  return GlobalSystem->Still();
}

void TKeltoScreen::ApplyControls() {
  Pacer.SetRate(FControls->MaxFrameRate());
  if (FControls->VSync() != FVSyncApplied && RC() != nullptr) {
    // Drivers that refuse keep their own setting; the game runs either way.
    SetSwapInterval(FControls->VSync());
    FVSyncApplied = FControls->VSync();
  }
  EnableGamepads(FControls->Gamepad());
  // The console may change the display settings: the proportions take effect at once, the
  // other two with a window rebuilt after the frame.
  const bool ModeChanged = FDisplay->ExclusiveFullscreen() != FBuiltExclusive && GlobalWinOptions->Fullscreen();
  if (ModeChanged || FDisplay->DesktopResolution() != FBuiltDesktopResolution) {
    FBuiltExclusive = FDisplay->ExclusiveFullscreen();
    FBuiltDesktopResolution = FDisplay->DesktopResolution();
    PostMessage(Handle(), WM_SETFULLSCREEN, GlobalWinOptions->Fullscreen() ? 1 : 0, 1);
  }
  if (OwnProportions() != FBuiltWindowProportions && Handle() != nullptr) {
    int ClientWidth = 0, ClientHeight = 0;
    Handle()->GetClientSize(ClientWidth, ClientHeight);
    Resize(ClientWidth, ClientHeight);
  }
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
