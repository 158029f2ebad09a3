// Kelto3DConfig: the options dialog of Kelto3D. Its only arguments are --help and
// --version, answered before Qt sees the command line (Qt's own options are not taken).
#include <QApplication>
#include <filesystem>
#include <string>

#include "configtool/ConfigMainFrm.h"
#include "platform/CommandLine.h"
#include "platform/RegistryStore.h"

namespace {

std::string Usage(const char *Argv0) {
  const std::string Program =
      std::filesystem::path(Argv0 != nullptr ? Argv0 : "kelto3d-config").filename().string();
  const std::filesystem::path Folder = TRegistryStore::KeyFolder();
  return "Usage: " + Program + " [--help | --version]\n"
         "Kelto3DConfig, the options dialog of the game Kelto3D: rendering, display, sound and\n"
         "controls. Without arguments the dialog opens; see kelto3d-config(6).\n"
         "\n"
         "  --help      show this text and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Files it reads and writes (OK and Apply write them; the game only reads them):\n"
         "  Options, WinOptions, Controls.ini, Display.ini in\n"
         "         ${XDG_CONFIG_HOME:-~/.config}/Quiltmark/Kelto3D/\n"
         "         (here: " + (Folder.empty() ? std::string("(unknown)") : Folder.string()) + ")\n";
}

// Qt's own messages, less its note that XDG_RUNTIME_DIR is not set: the dialog keeps nothing
// there, so the note only worries a player who starts it from a terminal.
QtMessageHandler QtDefault = nullptr;
void QuietRuntimeNote(QtMsgType Type, const QMessageLogContext &Context, const QString &Text) {
  if (Text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR"))) return;
  if (QtDefault != nullptr) QtDefault(Type, Context, Text);
}

}  // namespace

int main(int argc, char **argv) {
  if (const auto Status = AnswerCommandLine(argc, argv, "Kelto3DConfig", [&] { return Usage(argv[0]); }))
    return *Status;
  QtDefault = qInstallMessageHandler(QuietRuntimeNote);
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelto3DConfig"));
  QApplication::setApplicationDisplayName(QString::fromLatin1(ConfigCaption));
  TConfigForm ConfigForm;
  ConfigForm.exec();
  return 0;
}
