// Kelto3DConfig: the options dialog of Kelto3D. Takes no arguments.
#include <QApplication>

#include "configtool/ConfigMainFrm.h"

int main(int argc, char **argv) {
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelto3DConfig"));
  QApplication::setApplicationDisplayName(QString::fromLatin1(ConfigCaption));
  TConfigForm ConfigForm;
  ConfigForm.exec();
  return 0;
}
