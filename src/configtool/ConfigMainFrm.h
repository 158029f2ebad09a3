// The configuration dialog: edits the game's rendering, sound and display options.
//
// Opening the dialog reads both option values from the store into GlobalOptions and
// GlobalWinOptions (which the dialog creates and frees) and shows them, and the control
// settings ("Controls.ini", GlobalControls) in the Controls group below the others. Every
// control changes its option in memory at once; OK and Apply write "Options", then
// "WinOptions", then "Controls.ini"; Cancel, Esc and the close box write nothing.
// StencilShadows has no control: its stored value is written back as it was read.
//
// A failed write is shown through ShowError and keeps the dialog open; a value that cannot
// be written leaves the ones after it untouched. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TKeltoOptions;
class TWinKeltoOptions;
class TControlOptions;

struct TResolution {
  int Width;
  int Height;
  const char *Text;
};

struct TColorBits {
  int ColorBits;
  const char *Text;
};

// The display modes the dialog offers, in list order.
inline constexpr std::array<TResolution, 3> ResolutionTable{{
    {640, 480, "640x480"},
    {800, 600, "800x600"},
    {1024, 768, "1024x768"},
}};
inline constexpr std::array<TColorBits, 3> ColorBitsTable{{
    {16, "16 bit"},
    {24, "24 bit"},
    {32, "32 bit"},
}};

// Shown in the title bar of the dialog and of its error boxes.
inline constexpr const char *ConfigCaption = "Kelto3D Configuration";

// The dialog's client size: the three option groups and the buttons above, the Controls
// group below them.
inline constexpr int ConfigWidth = 403;
inline constexpr int ConfigHeight = 420;

class TConfigForm : public QDialog {
  Q_OBJECT

 public:
  explicit TConfigForm(QWidget *Parent = nullptr);
  ~TConfigForm() override;

  // The controls, children of the dialog or of their group box (owned by Qt).
  QPushButton *OKBtn;
  QPushButton *CancelBtn;
  QPushButton *ApplyBtn;
  QGroupBox *GroupBox1;  // display
  QCheckBox *cbFullscreen;
  QLabel *lblResolution;
  QComboBox *cboxResolution;
  QLabel *lblColorBits;
  QComboBox *cboxColorBits;
  QGroupBox *GroupBox2;  // rendering
  QCheckBox *cbShadows;
  QLabel *lblTextureFiltering;
  QComboBox *cboxTextureFilering;
  QCheckBox *cbShowFrameRate;
  QLabel *lblModelDetail;
  QComboBox *cboxModelDetail;
  QGroupBox *GroupBox3;  // sound
  QCheckBox *cbSound;
  QCheckBox *cbMusic;
  QGroupBox *GroupBox4;  // controls
  QLabel *lblMouseSensitivity;
  QDoubleSpinBox *seMouseSensitivity;
  QLabel *lblMaxFrameRate;
  QSpinBox *seMaxFrameRate;  // 0 shows "Unlimited"
  QCheckBox *cbGamepad;
  QCheckBox *cbPauseOnFocusLoss;
  QCheckBox *cbVSync;

 protected:
  // Tells the user that an operation failed: a modal message box titled ConfigCaption.
  virtual void ShowError(const QString &Text);

 private:
  void CreateControls();
  void FitCaptions();
  void ShowOptions();
  // The Controls group; its controls come after cbMusic in the tab order.
  void CreateControlsGroup();
  void ShowControls();

  void OKBtnClick();
  void CancelBtnClick();
  void ApplyBtnClick();
  void cbFullscreenClick(bool Checked);
  void cboxResolutionChange(int Index);
  void cboxColorBitsChange(int Index);
  void cbShadowsClick(bool Checked);
  void cboxTextureFileringChange(int Index);
  void cbShowFrameRateClick(bool Checked);
  void cboxModelDetailChange(int Index);
  void cbSoundClick(bool Checked);
  void cbMusicClick(bool Checked);
  void seMouseSensitivityChange(double Value);
  void seMaxFrameRateChange(int Value);
  void cbGamepadClick(bool Checked);
  void cbPauseOnFocusLossClick(bool Checked);
  void cbVSyncClick(bool Checked);

  // Writes "Options", then "WinOptions", then "Controls.ini". False (after ShowError) when a
  // write failed.
  bool SaveOptions();

  // Created after the controls exist, freed before them; these are also the process's
  // GlobalOptions and GlobalWinOptions while the dialog lives.
  std::unique_ptr<TKeltoOptions> FOptions;
  std::unique_ptr<TWinKeltoOptions> FWinOptions;
  std::unique_ptr<TControlOptions> FControls;  // also GlobalControls while the dialog lives
};
