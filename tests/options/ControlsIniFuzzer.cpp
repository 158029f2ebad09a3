// Feeds arbitrary bytes to the Controls.ini reader. Whatever the bytes, reading never raises
// and never reads outside the input, every value it leaves is one the setters accept, and the
// file written from those values reads back as the same values and the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "options/Controls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  TControlOptions Controls;
  Controls.LoadFromText(std::string_view(reinterpret_cast<const char *>(Data), Size));
  const float Sensitivity = Controls.MouseSensitivity();
  if (!(Sensitivity >= 0 && Sensitivity <= TControlOptions::MaxMouseSensitivity)) std::abort();
  if (Controls.MaxFrameRate() < 0 || Controls.MaxFrameRate() > TControlOptions::MaxMaxFrameRate) std::abort();
  const std::string Written = Controls.SaveToText();
  TControlOptions Again;
  Again.LoadFromText(Written);
  if (Again.MouseSensitivity() != Sensitivity || Again.Gamepad() != Controls.Gamepad() ||
      Again.PauseOnFocusLoss() != Controls.PauseOnFocusLoss() || Again.MaxFrameRate() != Controls.MaxFrameRate() ||
      Again.VSync() != Controls.VSync())
    std::abort();
  if (Again.SaveToText() != Written) std::abort();
  return 0;
}
