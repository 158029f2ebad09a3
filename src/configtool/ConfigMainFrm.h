// The configuration dialog: edits the game's rendering, sound and display options.
//
// Opening the dialog reads both option values from the store into GlobalOptions and
// GlobalWinOptions (which the dialog creates and frees) and shows them, and the control
// settings ("Controls.ini", GlobalControls). The dialog itself shows the rendering, display
// and sound options and the buttons below them; everything beyond those has its home in a
// second window, opened by the "Controls..." button beside them: its "Controls" page (mouse,
// frame cap, controllers, background pause, VSync) and its "Keys" page (the actions' keys and
// controller buttons). Every control in either window changes its option in memory at once;
// OK and Apply write "Options", then "WinOptions", then "Controls.ini", then "Display.ini";
// Cancel, Esc and the close box write nothing. The second window says so beside its Close.
//
// The resolution list offers the three sizes of ResolutionTable, then "Desktop" (the display's
// own size, kept in "Display.ini" as DesktopResolution, Width x Height left as stored), then
// the display's other sizes (DisplaySizes). The "Controls" page also holds the display
// settings of "Display.ini": the window's proportions and the exclusive mode switch. "Desktop"
// and sizes that are not 4:3 always take the screen's proportions (never stretched): the
// proportions box then shows ticked and greyed, and its stored value is kept.
// StencilShadows has no control: its stored value is written back as it was read.
//
// A failed write is shown through ShowError and keeps the dialog open; a value that cannot
// be written leaves the ones after it untouched. GUI thread only.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QDialog;
class QTabWidget;
class QTreeWidget;
class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QSpinBox;
class QGroupBox;
class QPushButton;
class TKeltoOptions;
class TWinKeltoOptions;
class TControlOptions;
class TDisplayOptions;
struct TDisplaySize;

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

// The resolution list's entry for the display's own size, after ResolutionTable's.
inline constexpr const char *DesktopResolutionText = "Desktop";

// Shown in the title bar of the dialog and of its error boxes.
inline constexpr const char *ConfigCaption = "Kelto3D Configuration";

// The dialog's client size.
inline constexpr int ConfigWidth = 403;
inline constexpr int ConfigHeight = 295;
// The second window's client size.
inline constexpr int ControlsWindowWidth = 420;
inline constexpr int ControlsWindowHeight = 500;

// A field that, while armed, takes the next key pressed on it (Tab, Escape and Return
// included) or mouse button clicked on it, and hands it on: a key as its virtual-key code
// (0 for a key the game has no code for), a mouse button as MouseLeft, MouseMiddle or
// MouseRight. It disarms itself after one.
class TKeyCatcher : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void(uint32_t VirtualKey)> OnKey;
  std::function<void(uint32_t MouseButton)> OnMouse;
  void Arm(bool On);
  bool Armed() const { return FArmed; }

 protected:
  bool event(QEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;

 private:
  bool FArmed = false;
};

// The virtual-key code of a Qt key (KeypadModifier tells the keypad's keys apart); 0 for
// one the game has no code for.
uint32_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers);

class TConfigForm : public QDialog {
  Q_OBJECT

 public:
  explicit TConfigForm(QWidget *Parent = nullptr);
  // The sizes the display offers, largest first (the platform's list unless a test sets
  // another); read once when a dialog is made.
  static std::function<std::vector<TDisplaySize>()> DisplaySizes;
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
  QPushButton *ControlsBtn;  // opens ControlsWindow
  // The second window and its pages (children of the dialog, hidden until ControlsBtn).
  QDialog *ControlsWindow;
  QTabWidget *ControlsTabs;
  QPushButton *CloseControlsBtn;
  QLabel *lblSavedBy;  // beside Close: the changes are saved by OK or Apply of the dialog
  QGroupBox *GroupBox4;  // controls, on the "Controls" page
  QLabel *lblMouseSensitivity;
  QDoubleSpinBox *seMouseSensitivity;
  QLabel *lblMaxFrameRate;
  QSpinBox *seMaxFrameRate;  // 0 shows "Unlimited"
  QCheckBox *cbGamepad;
  QCheckBox *cbPauseOnFocusLoss;
  QCheckBox *cbVSync;
  QGroupBox *GroupBox5;  // display, on the "Controls" page
  QCheckBox *cbWindowProportions;  // ticked and greyed while the chosen size implies it
  QCheckBox *cbExclusiveFullscreen;
  QLabel *lblProportions;  // which sizes always take the screen's proportions
  // The "Keys" page: one row an action (its name, keys and mouse buttons, controller buttons).
  QTreeWidget *lvBindings;
  TKeyCatcher *KeyCatcher;  // takes the next key or mouse button while armed
  QPushButton *BindKeyBtn;  // arms KeyCatcher to replace the action's keys
  QPushButton *AddKeyBtn;   // arms KeyCatcher to add a key to them
  QComboBox *cboxPadButton;
  QPushButton *BindPadBtn;  // makes the chosen controller button the action's
  QPushButton *DefaultKeysBtn;     // the action's keys and buttons back to their defaults
  QPushButton *DefaultAllKeysBtn;  // every action's
  QLabel *lblKeyStatus;     // what to press, what was refused and why, what was taken
  QLabel *lblRefusals;      // heads lbRefusals; both hidden when the file had no refused line
  QListWidget *lbRefusals;  // every line of the stored Controls.ini the game refuses, and why

 protected:
  // Tells the user that an operation failed: a modal message box titled ConfigCaption.
  virtual void ShowError(const QString &Text);

 private:
  void CreateControls();
  void FitCaptions();
  void ShowOptions();
  // The second window with its "Controls" and "Keys" pages.
  void CreateControlsWindow();
  void CreateKeysPage(QWidget *Page);
  void ShowControls();
  void ShowBindings();
  void ControlsBtnClick();
  // The action of the selected row; none when no row is selected.
  int SelectedAction() const;
  // Binds a key or mouse button (virtual-key code or TInput) to the selected action.
  void BindInput(uint8_t Kind, uint32_t Code, bool Replace);
  void BindPadBtnClick();
  void DefaultKeysBtnClick();
  void DefaultAllKeysBtnClick();
  // The window's proportions box: ticked and greyed while the chosen size takes the screen's
  // proportions anyway (TDisplayOptions::OwnProportions), the stored setting otherwise.
  void ShowProportions();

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
  void cbWindowProportionsClick(bool Checked);
  void cbExclusiveFullscreenClick(bool Checked);
  // The display group of the "Controls" page.
  void CreateDisplayGroup(QWidget *Page);

  // Writes "Options", then "WinOptions", then "Controls.ini". False (after ShowError) when a
  // write failed.
  bool SaveOptions();

  // Created after the controls exist, freed before them; these are also the process's
  // GlobalOptions and GlobalWinOptions while the dialog lives.
  std::unique_ptr<TKeltoOptions> FOptions;
  std::unique_ptr<TWinKeltoOptions> FWinOptions;
  std::unique_ptr<TControlOptions> FControls;  // also GlobalControls while the dialog lives
  std::unique_ptr<TDisplayOptions> FDisplay;   // also GlobalDisplayOptions while the dialog lives
  // The display's sizes listed after "Desktop", in list order (those of ResolutionTable left out).
  std::vector<std::pair<int, int>> FModeSizes;
  bool FReplaceKey = true;  // the armed KeyCatcher replaces the action's keys (Set), or adds (Add)
};
