// The game's console: the command executor with the game's settings published as
// properties (rendering switches, time factor, level, particle tuning) and the game's
// console commands as methods. The options object and the control settings are its
// further targets, so every option can be set from the console too (nothing is saved).
//
// The player opens it with C; typed characters then go to KeyPress, and submitting a line
// (even an empty one) closes it again. Main thread only.
#pragma once

#include "console/ConsoleMessages.h"
#include "world/ParticleSystems.h"

class TKeltoExecutor : public TExecutor {
 public:
  // Adds GlobalOptions (which must exist) and GlobalControls (when it exists) as targets.
  explicit TKeltoExecutor(TComponent *AOwner = nullptr);

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  // Reports the line in the message list instead of raising.
  void InvalidCommand(const std::string &Command, const std::string &Line) override;
  // Empties the line and closes the console.
  void ClearLine() override;

  // Open: the overlay shows the input line and typed characters come here.
  bool Active = false;

  float FadeTime() const { return FFadeTime; }  // radians per ms of the blink phase
  void SetFadeTime(float Value) { FFadeTime = Value; }
  bool PaintBackground() const { return FPaintBackground; }
  // The most sparks one collision may throw: a burst of this size costs about 10 ms of
  // frame time on a software renderer while it lives (a few hundred ms). NewParticles
  // refuses more; zero or less throws none.
  static constexpr int32_t MaxNewParticles = 10000;
  // The burst tuning read by every emission of sparks.
  TParticleTuning ParticleTuning() const { return FTuning; }
  void SetParticleTuning(const TParticleTuning &Tuning) { FTuning = Tuning; }

  // Console commands; each receives the whole line.
  void Reset(const std::string &Line);
  void CameraPos(const std::string &Line);
  void Credits(const std::string &Line);
  void Help(const std::string &Line);
  void OpenGLVersion(const std::string &Line);
  void OpenGLExtensions(const std::string &Line);
  void AddMusicFile(const std::string &Line);

 private:
  float FFadeTime = 0.007f;
  TParticleTuning FTuning;  // NewParticles 100, mean velocity 0.002, deviation 0.005, energy 30 +- 20
  bool FPaintBackground = true;
};
