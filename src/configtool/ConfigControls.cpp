// The dialog's Controls group: mouse sensitivity, frame cap, controllers, pausing in the
// background and swap synchronisation, kept in "Controls.ini".
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "configtool/ConfigMainFrm.h"
#include "options/Controls.h"

namespace {

template <class Control>
Control *Place(Control *Widget, const char *Name, int Left, int Top, int Width, int Height) {
  Widget->setObjectName(QString::fromLatin1(Name));
  Widget->setGeometry(Left, Top, Width, Height);
  return Widget;
}

}  // namespace

void TConfigForm::CreateControlsGroup() {
  // Below the buttons, so that nothing drawn above moves; as wide as the two columns.
  GroupBox4 = Place(new QGroupBox(QStringLiteral(" Controls "), this), "GroupBox4", 8, 296, 385, 113);
  lblMouseSensitivity = Place(new QLabel(QStringLiteral("Mouse s&ensitivity:"), GroupBox4), "lblMouseSensitivity",
                              16, 24, 90, 13);
  seMouseSensitivity = Place(new QDoubleSpinBox(GroupBox4), "seMouseSensitivity", 16, 40, 145, 21);
  seMouseSensitivity->setRange(0, TControlOptions::MaxMouseSensitivity);
  seMouseSensitivity->setDecimals(2);
  seMouseSensitivity->setSingleStep(0.1);
  seMouseSensitivity->setSpecialValueText(QStringLiteral("Off"));
  lblMaxFrameRate = Place(new QLabel(QStringLiteral("Ma&x frame rate:"), GroupBox4), "lblMaxFrameRate", 16, 72, 78,
                          13);
  seMaxFrameRate = Place(new QSpinBox(GroupBox4), "seMaxFrameRate", 16, 88, 145, 21);
  seMaxFrameRate->setRange(0, TControlOptions::MaxMaxFrameRate);
  seMaxFrameRate->setSpecialValueText(QStringLiteral("Unlimited"));
  seMaxFrameRate->setSuffix(QStringLiteral(" frames/s"));
  cbGamepad = Place(new QCheckBox(QStringLiteral("&Gamepad"), GroupBox4), "cbGamepad", 208, 24, 97, 17);
  cbPauseOnFocusLoss = Place(new QCheckBox(QStringLiteral("&Pause in the background"), GroupBox4),
                             "cbPauseOnFocusLoss", 208, 48, 153, 17);
  cbVSync = Place(new QCheckBox(QStringLiteral("&VSync"), GroupBox4), "cbVSync", 208, 72, 97, 17);
  lblMouseSensitivity->setBuddy(seMouseSensitivity);
  lblMaxFrameRate->setBuddy(seMaxFrameRate);

  QWidget *const TabOrder[] = {cbMusic, seMouseSensitivity, seMaxFrameRate, cbGamepad, cbPauseOnFocusLoss, cbVSync};
  for (size_t I = 1; I < std::size(TabOrder); ++I) setTabOrder(TabOrder[I - 1], TabOrder[I]);

  connect(seMouseSensitivity, &QDoubleSpinBox::valueChanged, this, &TConfigForm::seMouseSensitivityChange);
  connect(seMaxFrameRate, &QSpinBox::valueChanged, this, &TConfigForm::seMaxFrameRateChange);
  connect(cbGamepad, &QCheckBox::toggled, this, &TConfigForm::cbGamepadClick);
  connect(cbPauseOnFocusLoss, &QCheckBox::toggled, this, &TConfigForm::cbPauseOnFocusLossClick);
  connect(cbVSync, &QCheckBox::toggled, this, &TConfigForm::cbVSyncClick);
}

void TConfigForm::ShowControls() {
  // A spin box shows two decimals: a stored 0.125 stays 0.125 unless the user changes it.
  const float Sensitivity = FControls->MouseSensitivity();
  seMouseSensitivity->setValue(Sensitivity);
  FControls->SetMouseSensitivity(Sensitivity);
  seMaxFrameRate->setValue(FControls->MaxFrameRate());
  cbGamepad->setChecked(FControls->Gamepad());
  cbPauseOnFocusLoss->setChecked(FControls->PauseOnFocusLoss());
  cbVSync->setChecked(FControls->VSync());
}

void TConfigForm::seMouseSensitivityChange(double Value) {
  FControls->SetMouseSensitivity(static_cast<float>(Value));
}

void TConfigForm::seMaxFrameRateChange(int Value) { FControls->SetMaxFrameRate(Value); }

void TConfigForm::cbGamepadClick(bool Checked) { FControls->SetGamepad(Checked); }

void TConfigForm::cbPauseOnFocusLossClick(bool Checked) { FControls->SetPauseOnFocusLoss(Checked); }

void TConfigForm::cbVSyncClick(bool Checked) { FControls->SetVSync(Checked); }
