#include "shell/WinKelto.h"

#include "world/GameJournal.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "sim/Geometry.h"
#include "options/Controls.h"
#include "options/DisplayOptions.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "platform/Input.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "shell/FrameTrace.h"
#include "shell/NetPlay.h"
#include "sound/SoundSystem.h"
#include "world/GameJournal.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "sim/Paddle.h"
#include "world/glMenu.h"

TKeltoScreen *GlobalScreen = nullptr;

namespace {

constexpr const char *FullscreenError = "Error switching to fullscreen.";
constexpr const char *NetConsoleRefusal = "Not during a network match";
}  // namespace

const TClassInfo &TKeltoScreen::StaticClassInfo() {
  static const TClassInfo Info{"TKeltoScreen", &TGLScreen::StaticClassInfo(), {}, {}};
  return Info;
}

const TMessageTable &TKeltoScreen::StaticMessageTable() {
  static const TMessageTable Table{&TGLScreen::StaticMessageTable(),
                                   {{WM_PAINT, MessageHandler(&TKeltoScreen::WMPaint)},
                                    {WM_KEYDOWN, MessageHandler(&TKeltoScreen::WMKeyDown)},
                                    {WM_KEYUP, MessageHandler(&TKeltoScreen::WMKeyUp)},
                                    {WM_CHAR, MessageHandler(&TKeltoScreen::WMChar)},
                                    {WM_SETGLDRIVER, MessageHandler(&TKeltoScreen::WMSetGLDriver)},
                                    {WM_SETSTENCILBITS, MessageHandler(&TKeltoScreen::WMSetStencilBits)},
                                    {WM_SETFULLSCREEN, MessageHandler(&TKeltoScreen::WMSetFullscreen)},
                                    {WM_ACTIVATE, MessageHandler(&TKeltoScreen::WMActivate)},
                                    {WM_INPUT, MessageHandler(&TKeltoScreen::WMInput)},
                                    {WM_LBUTTONDOWN, MessageHandler(&TKeltoScreen::WMMouseButton)},
                                    {WM_LBUTTONUP, MessageHandler(&TKeltoScreen::WMMouseButton)},
                                    {WM_RBUTTONDOWN, MessageHandler(&TKeltoScreen::WMMouseButton)},
                                    {WM_RBUTTONUP, MessageHandler(&TKeltoScreen::WMMouseButton)},
                                    {WM_MBUTTONDOWN, MessageHandler(&TKeltoScreen::WMMouseButton)},
                                    {WM_MBUTTONUP, MessageHandler(&TKeltoScreen::WMMouseButton)},
                                    {WM_GAMEPADBUTTONDOWN, MessageHandler(&TKeltoScreen::WMGamepadButtonDown)},
                                    {WM_GAMEPADREMOVED, MessageHandler(&TKeltoScreen::WMGamepadRemoved)}}};
  return Table;
}

float ElapsedMilliseconds(uint32_t Now, uint32_t Last) { return static_cast<float>(static_cast<uint32_t>(Now - Last)); }

TKeltoScreen::TKeltoScreen(TComponent *AOwner)
    : TGLScreen((GlobalScreen = this, AOwner)), Callback(std::make_unique<TWinKeltoCallback>(this)) {
  // No display to be had ends the start at once, saying why.
  if (!EnsureWindowVideo()) {
    GlobalScreen = nullptr;
    RaiseLastPlatformError();
  }
  FWinOptions = std::make_unique<TWinKeltoOptions>();
  FControls = std::make_unique<TControlOptions>();
  FDisplay = std::make_unique<TDisplayOptions>();
  StorePictureSize();
  SetColorBits(GlobalWinOptions->ColorBits());
  // Stored stencil shadows need a stencil buffer, and the first window asks for one, so
  // that start-up builds the window, its context and the game system once. The game system
  // takes its options from this reading.
  {
    const TKeltoOptions Stored;
    FCarriedOptions = Stored.SaveToStream();
    if (Stored.StencilShadows()) SetStencilBits(1);
  }
  try {
    CreateScreenWindow();
  } catch (...) {
    DestroyScreenWindow();
    GlobalScreen = nullptr;
    throw;
  }
}

TKeltoScreen::~TKeltoScreen() {
  Net.reset();  // the other player is told first
  DestroyScreenWindow();  // through BeforeDestroyWindow: the game system goes with the window
  Callback.reset();
  EnableGamepads(false);
  FDisplay.reset();
  FControls.reset();
  FWinOptions.reset();
  GlobalScreen = nullptr;
}

const std::vector<uint8_t> *TWinKeltoCallback::CarriedOptions() const {
  return Screen != nullptr && Screen->FCarriedOptions ? &*Screen->FCarriedOptions : nullptr;
}

void TKeltoScreen::CreateParams(TGLCreateParams &Params) {
  TGLScreen::CreateParams(Params);
  Params.Caption = "Kelto3D";
  if (GlobalWinOptions->Fullscreen()) {
    Params.Style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_APPWINDOW;
    // A mode switch the display cannot make falls back to the scaled fullscreen: a display
    // without a mode of the stored size (a virtual one has one mode) would otherwise show the
    // stored picture stretched over all of its own.
    FModeRefused = false;
    if (FDisplay->ExclusiveFullscreen() && ChangeDisplaySettings(Width(), Height(), ColorBits())) {
      TDisplaySize Granted;
      FModeRefused = GrantedDisplaySize(Granted) && (Granted.Width != Width() || Granted.Height != Height());
      RestoreDisplaySettings();  // recorded again as the window is made
      if (FModeRefused)
        std::fprintf(stderr,
                     "Kelto3D: the display cannot switch to %dx%d (its nearest mode is %dx%d); fullscreen covers it "
                     "as it is and scales the picture instead.\n",
                     Width(), Height(), Granted.Width, Granted.Height);
    }
    Params.DesktopFullscreen = !ModeSwitched();
  }
}

bool TKeltoScreen::ModeSwitched() const {
  return GlobalWinOptions->Fullscreen() && FDisplay->ExclusiveFullscreen() && !FModeRefused;
}

bool TKeltoScreen::ScaledFullscreen() const { return GlobalWinOptions->Fullscreen() && !ModeSwitched(); }

bool TKeltoScreen::OwnProportions() const {
  return FDisplay->OwnProportions(GlobalWinOptions->Width(), GlobalWinOptions->Height());
}

std::string TKeltoScreen::FullscreenRefusal(int AWidth, int AHeight) {
  // A size no mode of the display reaches is the usual cause; it has its own words.
  const std::vector<TDisplaySize> Sizes = ListDisplaySizes();
  const bool Reached = std::any_of(Sizes.begin(), Sizes.end(), [&](const TDisplaySize &Size) {
    return Size.Width >= AWidth && Size.Height >= AHeight;
  });
  if (Sizes.empty() || Reached) return FullscreenError;
  return Format("Fullscreen at %dx%d is larger than this display can show (%dx%d at most): choose a smaller size "
                "or Desktop in Kelto3DConfig, or play in a window.",
                AWidth, AHeight, Sizes.front().Width, Sizes.front().Height);
}

TDisplaySize TKeltoScreen::PictureSize() const {
  TDisplaySize Desktop;
  if (FDisplay->DesktopResolution() && GetDesktopDisplaySize(Desktop)) return Desktop;
  return TDisplaySize{GlobalWinOptions->Width(), GlobalWinOptions->Height()};
}

void TKeltoScreen::StorePictureSize() {
  const TDisplaySize Size = PictureSize();
  SetWidth(Size.Width);
  SetHeight(Size.Height);
}

void TKeltoScreen::BeforeCreateWindow() {
  FBuiltExclusive = FDisplay->ExclusiveFullscreen();
  FBuiltDesktopResolution = FDisplay->DesktopResolution();
  FBuiltWindowProportions = OwnProportions();
  if (GlobalWinOptions->Fullscreen()) {
    // A size the display cannot show is refused in either fullscreen; only the exclusive one
    // then switches the display's mode, the other covers the display as it is.
    if (!ChangeDisplaySettings(Width(), Height(), ColorBits()))
      throw EInvalidOperation(FullscreenRefusal(Width(), Height()));
    if (!ModeSwitched()) RestoreDisplaySettings();
    ShowCursor(false);
  }
  TGLScreen::BeforeCreateWindow();
}

void TKeltoScreen::AfterCreateWindow() {
  TGLScreen::AfterCreateWindow();
  if (!MakeCurrent(DC(), RC())) RaiseLastPlatformError();
  FSystem = std::make_unique<TSystem>(Callback.get());
  GlobalSystem->Executor->OnCommand = [this](TExecutor &Sender, const std::string &Command, const std::string &Line,
                                             bool &Handled) { ScreenCommand(Sender, Command, Line, Handled); };
  GlobalSystem->Executor->OnListCommands = [this](TExecutor &Sender, std::vector<std::string> &List) {
    ListScreenCommands(Sender, List);
  };
  AttachJournalAndReplays();
  OfferNetworkPlay();
  if (FModeRefused && GlobalWinOptions->Fullscreen())
    GlobalSystem->Messages->AddMessage(Format("No %dx%d mode: picture scaled", Width(), Height()));
  LastFrameTime = FPSTime = TimeGetTime();
  int ClientWidth = 0, ClientHeight = 0;
  Handle()->GetClientSize(ClientWidth, ClientHeight);
  Resize(ClientWidth, ClientHeight);
  FVSyncApplied = false;  // a new context starts with the driver's own swap setting
  ApplyControls();
  // The window before this one (its game system, context and driver state) and the building
  // of this one freed tens of MB, scattered between blocks still in use; the allocator keeps
  // such pages resident for reuse, and they accumulated over many rebuilds. Give them back
  // (a few ms, once per window).
  malloc_trim(0);
}

void TKeltoScreen::BeforeDestroyWindow() {
  CaptureMouse(Handle(), false);
  if (GlobalOptions != nullptr) FCarriedOptions = GlobalOptions->SaveToStream();
  FPicture.reset();
  FSystem.reset();  // the context is still current: the objects free their GL names
  if (GlobalWinOptions->Fullscreen()) {
    RestoreDisplaySettings();
    ShowCursor(true);
  }
  TGLScreen::BeforeDestroyWindow();
}

void TKeltoScreen::Resize(int AWidth, int AHeight) {
  TGLScreen::Resize(AWidth, AHeight);
  FBuiltWindowProportions = OwnProportions();
  const TDisplaySize Size = PictureSize();
  TPictureRequest Request{AWidth, AHeight, Size.Width, Size.Height, ScaledFullscreen(), FBuiltWindowProportions,
                          kgl::FramebufferObjects};
  FLayout = LayoutPicture(Request);
  if (!FLayout.Offscreen) {
    FPicture.reset();
  } else if (!FPicture || FPicture->Width() != FLayout.TargetWidth || FPicture->Height() != FLayout.TargetHeight ||
             FPicture->Stencil() != (StencilBits() != 0)) {
    FPicture.reset();
    FPicture = TScaledPicture::Create(FLayout.TargetWidth, FLayout.TargetHeight, StencilBits() != 0);
    if (!FPicture) {
      // The driver refuses this target: the picture is drawn at the screen's size instead.
      Request.Framebuffers = false;
      FLayout = LayoutPicture(Request);
    }
  }
  if (FPicture) {
    FPicture->Bind();
    glViewport(0, 0, FLayout.TargetWidth, FLayout.TargetHeight);
  } else {
    glViewport(FLayout.X, FLayout.Y, FLayout.Width, FLayout.Height);
  }
  // The design's fixed aspect of 1.5 unless the window's proportions are chosen; the
  // simulation reads only the rows that never change (LoadScreenProjection).
  LoadScreenProjection(FLayout.Aspect);
  if (GlobalSystem != nullptr) glGetFloatv(GL_PROJECTION_MATRIX, GlobalSystem->ProjectionMatrix.data());
  glMatrixMode(GL_MODELVIEW);
}

void TKeltoScreen::WMPaint(TMessage &Message) {
  TGLScreen::WMPaint(Message);
  if (GlobalSystem != nullptr) RenderFrame();
}

void TKeltoScreen::ScreenCommand(TExecutor &Sender, const std::string &Command, const std::string &Line,
                                 bool &Handled) {
  // Both sides of a network match step one world in lockstep: a line that changed it (a
  // setting, the camera, a rebuilt window) on this side alone would put them out of step, so
  // until the match is over only the lines that leave the world alone run.
  if (Net && !LeavesWorldAlone(Command)) {
    Handled = true;
    GlobalSystem->Messages->AddMessage(NetConsoleRefusal);
    return;
  }
  std::string Arg = TExecutor::LineArgument(Line);
  if (Arg.empty()) Arg = Line;
  if (SameText(Command, "Version")) {
    Handled = true;
    ShowVersion();
  } else if (SameText(Command, "OpenGLDriver")) {
    Handled = true;
    PostStringMessage(Handle(), WM_SETGLDRIVER, Arg);
  } else if (SameText(Command, "Quit")) {
    Handled = true;
    PostMessage(Handle(), WM_CLOSE, 0, 0);
  } else if (SameText(Command, "StencilBits")) {
    Handled = true;
    // The window, its context and the game system running this very command are rebuilt
    // only after the command has returned.
    const int32_t Bits = ConsoleStrToInt(Arg);
    PostMessage(Handle(), WM_SETSTENCILBITS, static_cast<uint32_t>(Bits), 0);
  } else if (SameText(Command, "Fullscreen")) {
    // "Fullscreen" alone toggles, "Fullscreen True"/"False" sets; the window is rebuilt
    // after the command has returned, as for StencilBits. Nothing is saved.
    Handled = true;
    const std::string Value = TExecutor::LineArgument(Line);
    bool Wanted = !GlobalWinOptions->Fullscreen();
    if (SameText(Value, "True"))
      Wanted = true;
    else if (SameText(Value, "False"))
      Wanted = false;
    else if (!Value.empty())
      throw Exception(Format("Invalid parameter: %s", Value.c_str()));
    PostMessage(Handle(), WM_SETFULLSCREEN, Wanted ? 1 : 0, 0);
  }
}

bool TKeltoScreen::LeavesWorldAlone(const std::string &Command) {
  for (const char *Name : {"Version", "Help", "Quit", "OpenGLVersion", "OpenGLExtensions", "AddMusicFile"})
    if (SameText(Command, Name)) return true;
  // The control settings shape only this player's own steering, which goes out as input.
  return TControlOptions::StaticClassInfo().FindProperty(Command) != nullptr;
}

void TKeltoScreen::ListScreenCommands(TExecutor &Sender, std::vector<std::string> &List) {
  for (const char *Name : {"Fullscreen", "Version", "OpenGLDriver", "Quit", "StencilBits"}) List.push_back(Name);
}

void TKeltoScreen::ShowVersion() { GlobalSystem->Messages->AddMessage(std::string("Version: ") + KELTO_VERSION); }

void TKeltoScreen::WMSetGLDriver(TMessage &Message) {
  DestroyScreenWindow();
  kgl::UnloadOpenGL();
  DriverName = TakePostedString(Message.WParam);
  if (DriverName.empty())
    kgl::LoadOpenGL();
  else
    kgl::LoadOpenGLFrom(DriverName, kgl::DefaultGLUName);
  CreateScreenWindow();
  ShowWindow(Handle());
}

void TKeltoScreen::WMSetFullscreen(TMessage &Message) {
  const bool Wanted = Message.WParam != 0;
  if (Wanted == GlobalWinOptions->Fullscreen() && Message.LParam == 0) return;
  if (Wanted) {
    // A mode the display refuses leaves the window and its game as they are. The mode is
    // recorded again when the fullscreen window is made.
    const bool Available = ChangeDisplaySettings(GlobalWinOptions->Width(), GlobalWinOptions->Height(), ColorBits());
    RestoreDisplaySettings();
    if (!Available) {
      GlobalSystem->Messages->AddMessage("Error: " +
                                         FullscreenRefusal(GlobalWinOptions->Width(), GlobalWinOptions->Height()));
      return;
    }
  }
  DestroyScreenWindow();  // leaves the fullscreen mode when it was on
  GlobalWinOptions->SetFullscreen(Wanted);
  // The window's own size, not the one a fullscreen mode was granted.
  StorePictureSize();
  try {
    CreateScreenWindow();
  } catch (const std::exception &E) {
    if (!Wanted) throw;  // as any rebuild that fails
    // Back to a window, whose fresh game shows why.
    const std::string Error = E.what();
    DestroyScreenWindow();  // what was made of the fullscreen window
    RestoreDisplaySettings();
    ShowCursor(true);
    GlobalWinOptions->SetFullscreen(false);
    StorePictureSize();
    CreateScreenWindow();
    GlobalSystem->Messages->AddMessage("Error: " + Error);
  }
  ShowWindow(Handle());
}

void TKeltoScreen::WMSetStencilBits(TMessage &Message) { SetStencilBits(static_cast<int32_t>(Message.WParam)); }
