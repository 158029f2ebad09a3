/*
 * Publishes the game's console settings and commands into the executor's class table, and
 * implements the commands. StaticClassInfo builds the table once. Each property is a getter and
 * setter pair that works on live OpenGL state, on the world through GlobalSystem, or on this
 * executor's own fields. Each method passes the typed line on to a member command. The commands
 * report through GlobalSystem's message list, so GlobalSystem must exist before any of them runs.
 */
#include "world/KeltoExecutor.h"

#include "options/Controls.h"
#include "options/DisplayOptions.h"
#include "options/KeltoOptions.h"
#include "platform/DataFolder.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "sound/SoundSystem.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

#include <filesystem>
#include <system_error>

namespace {

std::string GLText(GLenum Name) {
  // If the entry point is not loaded, or there is no string for Name, the result is empty.
  const GLubyte *Text = glGetString != nullptr ? glGetString(Name) : nullptr;
  return Text != nullptr ? reinterpret_cast<const char *>(Text) : "";
}

// Reports off when glIsEnabled is not loaded.
bool GLFlag(GLenum Capability) { return glIsEnabled != nullptr && glIsEnabled(Capability) == GL_TRUE; }

void SetGLFlag(GLenum Capability, bool On) {
  if (On)
    glEnable(Capability);
  else
    glDisable(Capability);
}

// The game's data paths use backslashes; they become '/' where a file is opened.
std::string LocalPath(const std::string &Path) { return DataFileName(Path); }

}  // namespace

TKeltoExecutor::TKeltoExecutor(TComponent *AOwner) : TExecutor(AOwner) {
  // Each global is added only when it exists; a null one is skipped without a message.
  if (GlobalOptions != nullptr) AddTarget(GlobalOptions);
  // The control settings, which the game window owns, are reached the same way.
  if (GlobalControls != nullptr) AddTarget(GlobalControls);
  if (GlobalDisplayOptions != nullptr) AddTarget(GlobalDisplayOptions);
}

const TClassInfo &TKeltoExecutor::StaticClassInfo() {
  // The table is built by the lambda on the first call, and every later call returns the same
  // table.
  static const TClassInfo Info = [] {
    using Self = TKeltoExecutor;
    // The table links to the base executor's table as its parent.
    TClassInfo I{"TKeltoExecutor", &TExecutor::StaticClassInfo(), {}, {}};
    auto &P = I.Properties;
    P.push_back(publish::Boolean<Self>(
        "Wireframe",
        [](const Self &) {
          // The mode defaults to fill when glGetIntegerv is absent. Only the first value is
          // checked, and the setter sets front and back alike.
          GLint Mode[2] = {GL_FILL, GL_FILL};
          if (glGetIntegerv != nullptr) glGetIntegerv(GL_POLYGON_MODE, Mode);
          return Mode[0] == GL_LINE;
        },
        [](Self &, bool V) { glPolygonMode(GL_FRONT_AND_BACK, V ? GL_LINE : GL_FILL); }));
    P.push_back(publish::Boolean<Self>(
        "AutoMoveCamera", [](const Self &) { return GlobalSystem->World.AutoMoveCamera; },
        [](Self &, bool V) { GlobalSystem->World.AutoMoveCamera = V; }));
    P.push_back(publish::Boolean<Self>(
        "Fog", [](const Self &) { return GLFlag(GL_FOG); }, [](Self &, bool V) { SetGLFlag(GL_FOG, V); }));
    P.push_back(publish::Boolean<Self>(
        "CullFace", [](const Self &) { return GLFlag(GL_CULL_FACE); },
        [](Self &, bool V) { SetGLFlag(GL_CULL_FACE, V); }));
    P.push_back(publish::Single<Self>(
        "TimeFactor",
        // While a replay plays, its own time factor is recorded; the console sets how fast it plays.
        [](const Self &) { return GlobalSystem->Replaying() ? GlobalSystem->PlaybackSpeed : GlobalSystem->World.TimeFactor; },
        [](Self &, float V) { (GlobalSystem->Replaying() ? GlobalSystem->PlaybackSpeed : GlobalSystem->World.TimeFactor) = V; }));
    P.push_back(publish::Integer<Self>(
        "Level", [](const Self &) { return GlobalSystem->World.Level; }, [](Self &, int32_t V) { GlobalSystem->SetLevel(V); }));
    P.push_back(publish::Single<Self>(
        "FadeTime", [](const Self &S) { return S.FFadeTime; }, [](Self &S, float V) { S.FFadeTime = V; }));
    P.push_back(publish::Integer<Self>(
        "NewParticles", [](const Self &S) { return S.FTuning.NewParticles; },
        [](Self &S, int32_t V) {
          // Only the upper bound is enforced; zero and negative values are accepted.
          if (V > MaxNewParticles) throw Exception(Format("NewParticles must not exceed %d", MaxNewParticles));
          S.FTuning.NewParticles = V;
        },
        20));
    P.push_back(publish::Single<Self>(
        "ParticleMeanVelocity", [](const Self &S) { return S.FTuning.ParticleMeanVelocity; },
        [](Self &S, float V) { S.FTuning.ParticleMeanVelocity = V; }));
    P.push_back(publish::Single<Self>(
        "ParticleVelocityStdDev", [](const Self &S) { return S.FTuning.ParticleVelocityStdDev; },
        [](Self &S, float V) { S.FTuning.ParticleVelocityStdDev = V; }));
    P.push_back(publish::Single<Self>(
        "EnergyMean", [](const Self &S) { return S.FTuning.EnergyMean; },
        [](Self &S, float V) { S.FTuning.EnergyMean = V; }));
    P.push_back(publish::Single<Self>(
        "EnergyStdDev", [](const Self &S) { return S.FTuning.EnergyStdDev; },
        [](Self &S, float V) { S.FTuning.EnergyStdDev = V; }));
    P.push_back(publish::Single<Self>(
        "EnergyLoss",
        [](const Self &) { return GlobalSystem->World.EnergyLoss; },
        [](Self &, float V) { GlobalSystem->World.EnergyLoss = V; }));
    P.push_back(publish::Boolean<Self>(
        "MultiTexture", [](const Self &) { return kgl::ARB_multitexture; },
        [](Self &, bool V) {
          // Switching on only takes where the driver names the extension.
          if (!V)
            kgl::ARB_multitexture = false;
          else if (kgl::HasExtension("GL_ARB_multitexture"))
            kgl::ARB_multitexture = true;
        }));
    P.push_back(publish::Boolean<Self>(
        "PaintBackground", [](const Self &S) { return S.FPaintBackground; },
        [](Self &S, bool V) { S.FPaintBackground = V; }));

    auto &M = I.Methods;
    M.push_back(publish::Method<Self>("Reset", [](Self &S, const std::string &L) { S.Reset(L); }));
    M.push_back(publish::Method<Self>("CameraPos", [](Self &S, const std::string &L) { S.CameraPos(L); }));
    M.push_back(publish::Method<Self>("Credits", [](Self &S, const std::string &L) { S.Credits(L); }));
    M.push_back(publish::Method<Self>("Help", [](Self &S, const std::string &L) { S.Help(L); }));
    M.push_back(publish::Method<Self>("OpenGLVersion", [](Self &S, const std::string &L) { S.OpenGLVersion(L); }));
    M.push_back(publish::Method<Self>("OpenGLExtensions", [](Self &S, const std::string &L) { S.OpenGLExtensions(L); }));
    M.push_back(publish::Method<Self>("AddMusicFile", [](Self &S, const std::string &L) { S.AddMusicFile(L); }));
    return I;
  }();
  return Info;
}

void TKeltoExecutor::InvalidCommand(const std::string &Command, const std::string &Line) {
  // Command is not used; the whole line is quoted back.
  GlobalSystem->Messages->AddMessage(Format("Invalid instruction: \"%s\".", Line.c_str()));
}

void TKeltoExecutor::ClearLine() {
  // The base clears the line first, then the console closes, so submitting any line hides the
  // input.
  TExecutor::ClearLine();
  Active = false;
}

void TKeltoExecutor::Reset(const std::string &) { GlobalSystem->Restart(false); }

void TKeltoExecutor::CameraPos(const std::string &) {
  const TVector3 &P = GlobalSystem->World.Camera.Position;
  GlobalSystem->Messages->AddMessage(Format("(%.2f, %.2f, %.2f)", P.x, P.y, P.z));
}

void TKeltoExecutor::Credits(const std::string &) { GlobalSystem->ShowCredits(); }

void TKeltoExecutor::Help(const std::string &) {
  std::vector<std::string> Names;
  // The command names are listed one per CR LF line, after a blank line.
  GetCommands(Names);
  std::string Text = "Possible commands:\r\n\r\n";
  for (const std::string &Name : Names) Text += Name + "\r\n";
  GlobalSystem->Messages->AddMessage(Text);
}

void TKeltoExecutor::OpenGLVersion(const std::string &) {
  GlobalSystem->Messages->AddMessage("OpenGL information: \r\nVender: " + GLText(GL_VENDOR) + "\r\nRenderer: " +
                                     GLText(GL_RENDERER) + "\r\nVersion: " + GLText(GL_VERSION) + "\r\n");
}

void TKeltoExecutor::OpenGLExtensions(const std::string &) {
  std::string Text = "OpenGL extensions: \r\n";
  // The driver's space-separated list becomes one name per line, so a trailing space gives an
  // empty last line.
  for (char C : GLText(GL_EXTENSIONS)) {
    if (C == ' ')
      Text += "\r\n";
    else
      Text += C;
  }
  GlobalSystem->Messages->AddMessage(Text);
}

void TKeltoExecutor::AddMusicFile(const std::string &Line) {
  const std::string Path = LineArgument(Line);
  // Without an argument nothing happens.
  if (Path.empty()) return;
  std::error_code Error;
  // The check uses the converted path and the error_code overload, so a missing or non-regular
  // file is ignored without raising. The sound system still gets the path as typed.
  if (!std::filesystem::is_regular_file(LocalPath(Path), Error)) return;
  GlobalSystem->Sound->AddMusicFile(Path);
}
