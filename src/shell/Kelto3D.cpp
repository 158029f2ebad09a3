// The game's entry point: one game window, run until it is closed, then freed (also when
// the run ends with an error). A failure is shown in the platform's error box.
#include <clocale>
#include <exception>
#include <memory>

#include "platform/ErrorBox.h"
#include "shell/WinKelto.h"

int main() {
  // Numbers in console lines and messages use the user's decimal separator.
  std::setlocale(LC_NUMERIC, "");
  try {
    const std::unique_ptr<TKeltoScreen> Screen = std::make_unique<TKeltoScreen>();
    Screen->Run();
  } catch (const std::exception &E) {
    ShowErrorBox(E.what());
    return 1;
  }
  return 0;
}
