// The dialog's second window: the "Controls" page (mouse sensitivity, frame cap, controllers,
// pausing in the background and swap synchronisation) and the "Keys" page (which keys, mouse
// buttons and controller buttons each action answers to), all kept in "Controls.ini" and
// saved with the dialog's OK and Apply.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "configtool/ConfigMainFrm.h"
#include "options/Bindings.h"
#include "options/Controls.h"
#include "options/DisplayOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/Messages.h"

namespace {

// Returns the widget under its own type, so one assignment can create, name and place a control in
// pixels relative to its parent.
template <class Control>
Control *Place(Control *Widget, const char *Name, int Left, int Top, int Width, int Height) {
  Widget->setObjectName(QString::fromLatin1(Name));
  Widget->setGeometry(Left, Top, Width, Height);
  return Widget;
}

// Joins the names of the bound inputs with ", ", so two inputs might read "A, Left"; an empty list
// reads "(none)" so the cell is never blank.
QString InputsText(const std::vector<TInput> &Inputs) {
  QString Text;
  for (const TInput &Input : Inputs) {
    if (!Text.isEmpty()) Text += QStringLiteral(", ");
    Text += QString::fromStdString(InputName(Input));
  }
  return Text.isEmpty() ? QStringLiteral("(none)") : Text;
}

}  // namespace

// Maps a Qt key and its modifiers to the virtual-key code the bindings store. It returns 0 for any
// key without a mapping, and BindInput refuses a code of 0.
uint32_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers) {
  const bool Keypad = (Modifiers & Qt::KeypadModifier) != 0;
  // Keypad digits are tested before plain digits: Key_7 with the keypad modifier gives VK_NUMPAD0
  // + 7, and without it the next rules give '7'.
  if (Keypad && Key >= Qt::Key_0 && Key <= Qt::Key_9) return VK_NUMPAD0 + static_cast<uint32_t>(Key - Qt::Key_0);
  // Letter key codes run in alphabetical order, like the letter codes they map to: Key_C gives 'A'
  // + 2, which is 'C'.
  if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return 'A' + static_cast<uint32_t>(Key - Qt::Key_A);
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return '0' + static_cast<uint32_t>(Key - Qt::Key_0);
  // F1 to F24 are contiguous on both sides, so Key_F5 gives VK_F1 + 4.
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return VK_F1 + static_cast<uint32_t>(Key - Qt::Key_F1);
  switch (Key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Off the keypad the asterisk has no code here, so binding it is refused.
    case Qt::Key_Asterisk: return Keypad ? VK_MULTIPLY : 0;
    // Off the keypad, plus gives the same code as the equals key below, so the two are one input
    // to the bindings.
    case Qt::Key_Plus: return Keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return Keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash: return Keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return Keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    default: return 0;
  }
}

// While armed, the catcher takes focus so that the next key press comes to its event handler
// rather than to another control.
void TKeyCatcher::Arm(bool On) {
  FArmed = On;
  setText(On ? QStringLiteral("Press a key or click a mouse button here") : QStringLiteral("(click Set or Add first)"));
  if (On) setFocus();
}

// While armed, one key press is turned into a code and passed to OnKey. Every other event goes to
// the label as usual.
bool TKeyCatcher::event(QEvent *Event) {
  // Taken here, before Tab moves the focus and Escape closes the window.
  if (FArmed && Event->type() == QEvent::KeyPress) {
    const auto *Key = static_cast<QKeyEvent *>(Event);
    // The catcher is disarmed before the callback runs, so one press binds at most once.
    Arm(false);
    if (OnKey) OnKey(VirtualKeyFromQt(Key->key(), Key->modifiers()));
    return true;
  }
  // Accepting the override keeps Alt mnemonics and window shortcuts from acting on the key while a
  // key is awaited.
  if (FArmed && Event->type() == QEvent::ShortcutOverride) {
    Event->accept();  // mnemonics and shortcuts wait while a key is awaited
    return true;
  }
  return QLabel::event(Event);
}

// Unarmed, a click behaves as on any label. Armed, only the left, middle and right buttons are
// bound.
void TKeyCatcher::mousePressEvent(QMouseEvent *Event) {
  if (!FArmed) {
    QLabel::mousePressEvent(Event);
    return;
  }
  uint32_t Button = 0;
  if (Event->button() == Qt::LeftButton) Button = MouseLeft;
  if (Event->button() == Qt::MiddleButton) Button = MouseMiddle;
  if (Event->button() == Qt::RightButton) Button = MouseRight;
  // Any other button leaves the catcher armed and waiting.
  if (Button == 0) return;
  Arm(false);
  if (OnMouse) OnMouse(Button);
}

// Builds a separate fixed-size window owned by the form, with a Controls page and a Keys page. The
// widgets only show and edit FControls and FDisplay, which are filled in later by ShowControls and
// ShowOptions.
void TConfigForm::CreateControlsWindow() {
  ControlsWindow = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                         Qt::MSWindowsFixedSizeDialogHint);
  ControlsWindow->setObjectName(QStringLiteral("ControlsWindow"));
  ControlsWindow->setFont(font());  // a window of its own does not take the dialog's font by itself
  ControlsWindow->setWindowTitle(QStringLiteral("Kelto3D Controls"));
  ControlsWindow->setFixedSize(ControlsWindowWidth, ControlsWindowHeight);
  // The tabs keep an 8-pixel margin on each side. Their bottom sits at height - 41, which leaves 8
  // pixels above the button row that starts at height - 33.
  ControlsTabs = Place(new QTabWidget(ControlsWindow), "ControlsTabs", 8, 8, ControlsWindowWidth - 16,
                       ControlsWindowHeight - 49);
  CloseControlsBtn = Place(new QPushButton(QStringLiteral("Close"), ControlsWindow), "CloseControlsBtn",
                           ControlsWindowWidth - 83, ControlsWindowHeight - 33, 75, 25);
  // Close only hides the window. Edits are already in FControls and stay there until the main
  // dialog saves or is cancelled.
  connect(CloseControlsBtn, &QPushButton::clicked, ControlsWindow, &QDialog::close);
  // Nothing here is written by itself: the dialog's OK or Apply saves it with the rest.
  lblSavedBy = Place(new QLabel(QStringLiteral("Saved by OK or Apply in the main window."), ControlsWindow),
                     "lblSavedBy", 8, ControlsWindowHeight - 33, ControlsWindowWidth - 99, 25);

  auto *ControlsPage = new QWidget;
  ControlsPage->setObjectName(QStringLiteral("ControlsPage"));
  ControlsTabs->addTab(ControlsPage, QStringLiteral("Controls"));
  GroupBox4 = Place(new QGroupBox(QStringLiteral(" Controls "), ControlsPage), "GroupBox4", 8, 8, 385, 113);
  lblMouseSensitivity = Place(new QLabel(QStringLiteral("Mouse s&ensitivity:"), GroupBox4), "lblMouseSensitivity",
                              16, 24, 90, 13);
  seMouseSensitivity = Place(new QDoubleSpinBox(GroupBox4), "seMouseSensitivity", 16, 40, 145, 21);
  // A value of 0 is shown as "Off", through the special value text.
  seMouseSensitivity->setRange(0, TControlOptions::MaxMouseSensitivity);
  seMouseSensitivity->setDecimals(2);
  seMouseSensitivity->setSingleStep(0.1);
  seMouseSensitivity->setSpecialValueText(QStringLiteral("Off"));
  lblMaxFrameRate = Place(new QLabel(QStringLiteral("Ma&x frame rate:"), GroupBox4), "lblMaxFrameRate", 16, 72, 78,
                          13);
  seMaxFrameRate = Place(new QSpinBox(GroupBox4), "seMaxFrameRate", 16, 88, 145, 21);
  // A value of 0 is shown as "Unlimited".
  seMaxFrameRate->setRange(0, TControlOptions::MaxMaxFrameRate);
  seMaxFrameRate->setSpecialValueText(QStringLiteral("Unlimited"));
  seMaxFrameRate->setSuffix(QStringLiteral(" frames/s"));
  cbGamepad = Place(new QCheckBox(QStringLiteral("&Gamepad"), GroupBox4), "cbGamepad", 208, 24, 97, 17);
  cbPauseOnFocusLoss = Place(new QCheckBox(QStringLiteral("&Pause in the background"), GroupBox4),
                             "cbPauseOnFocusLoss", 208, 48, 153, 17);
  cbVSync = Place(new QCheckBox(QStringLiteral("&VSync"), GroupBox4), "cbVSync", 208, 72, 97, 17);
  lblMouseSensitivity->setBuddy(seMouseSensitivity);
  lblMaxFrameRate->setBuddy(seMaxFrameRate);

  QWidget *const TabOrder[] = {seMouseSensitivity, seMaxFrameRate, cbGamepad, cbPauseOnFocusLoss, cbVSync};
  // Chains each control to the next, so Tab runs in the order the array lists them.
  for (size_t I = 1; I < std::size(TabOrder); ++I) setTabOrder(TabOrder[I - 1], TabOrder[I]);

  // valueChanged also fires when ShowControls sets a value from code, so every shown value is
  // written back through these slots.
  connect(seMouseSensitivity, &QDoubleSpinBox::valueChanged, this, &TConfigForm::seMouseSensitivityChange);
  connect(seMaxFrameRate, &QSpinBox::valueChanged, this, &TConfigForm::seMaxFrameRateChange);
  connect(cbGamepad, &QCheckBox::toggled, this, &TConfigForm::cbGamepadClick);
  connect(cbPauseOnFocusLoss, &QCheckBox::toggled, this, &TConfigForm::cbPauseOnFocusLossClick);
  connect(cbVSync, &QCheckBox::toggled, this, &TConfigForm::cbVSyncClick);
  // The Display group sits below the Controls group on the same page.
  CreateDisplayGroup(ControlsPage);

  auto *KeysPage = new QWidget;
  KeysPage->setObjectName(QStringLiteral("KeysPage"));
  ControlsTabs->addTab(KeysPage, QStringLiteral("Keys"));
  CreateKeysPage(KeysPage);
}

void TConfigForm::CreateDisplayGroup(QWidget *Page) {
  GroupBox5 = Place(new QGroupBox(QStringLiteral(" Display "), Page), "GroupBox5", 8, 129, 385, 97);
  cbWindowProportions = Place(new QCheckBox(QStringLiteral("&Window's proportions (wider view on wide screens)"),
                                            GroupBox5),
                              "cbWindowProportions", 16, 24, 353, 17);
  cbExclusiveFullscreen = Place(new QCheckBox(QStringLiteral("Fullscreen switches the display's &mode"), GroupBox5),
                                "cbExclusiveFullscreen", 16, 48, 353, 17);
  lblProportions = Place(new QLabel(QStringLiteral("Desktop and sizes not 4:3 always keep the screen's proportions."),
                                    GroupBox5),
                         "lblProportions", 16, 72, 353, 13);
  // Carries the Tab order on from the Controls group into the Display group.
  setTabOrder(cbVSync, cbWindowProportions);
  setTabOrder(cbWindowProportions, cbExclusiveFullscreen);
  connect(cbWindowProportions, &QCheckBox::toggled, this, &TConfigForm::cbWindowProportionsClick);
  connect(cbExclusiveFullscreen, &QCheckBox::toggled, this, &TConfigForm::cbExclusiveFullscreenClick);
}

void TConfigForm::CreateKeysPage(QWidget *Page) {
  // One row per action. Column 1 lists the keyboard and mouse inputs bound to it, and column 2 the
  // controller inputs.
  lvBindings = Place(new QTreeWidget(Page), "lvBindings", 8, 8, 385, 160);
  lvBindings->setColumnCount(3);
  lvBindings->setHeaderLabels({QStringLiteral("Action"), QStringLiteral("Keys"), QStringLiteral("Controller")});
  lvBindings->setRootIsDecorated(false);
  lvBindings->setSelectionMode(QAbstractItemView::SingleSelection);
  lvBindings->header()->setStretchLastSection(true);
  lvBindings->setColumnWidth(0, 110);
  lvBindings->setColumnWidth(1, 150);
  for (size_t I = 0; I < ActionCount; ++I) {
    auto *Row = new QTreeWidgetItem(lvBindings, {QString::fromLatin1(ActionName(static_cast<TAction>(I)))});
    // Each row keeps its action index, so ShowBindings and SelectedAction map a row back to its
    // action without relying on the row's position.
    Row->setData(0, Qt::UserRole, static_cast<int>(I));
  }
  // The first row starts out selected, so the Set and Add handlers, which read the current row's
  // text, find a row from the start.
  lvBindings->setCurrentItem(lvBindings->topLevelItem(0));

  KeyCatcher = Place(new TKeyCatcher(Page), "KeyCatcher", 8, 176, 225, 25);
  KeyCatcher->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  KeyCatcher->setAlignment(Qt::AlignCenter);
  // Tab never reaches the catcher; focus comes from a click or from Arm(true).
  KeyCatcher->setFocusPolicy(Qt::ClickFocus);
  // Shows the idle prompt.
  KeyCatcher->Arm(false);
  BindKeyBtn = Place(new QPushButton(QStringLiteral("&Set key"), Page), "BindKeyBtn", 241, 176, 72, 25);
  AddKeyBtn = Place(new QPushButton(QStringLiteral("&Add key"), Page), "AddKeyBtn", 321, 176, 72, 25);
  cboxPadButton = Place(new QComboBox(Page), "cboxPadButton", 8, 209, 225, 25);
  cboxPadButton->setEditable(false);
  // The controller list offers each button number below gbOther, keeping the number as item data
  // for BindPadBtnClick to read.
  for (uint32_t Button = 0; Button < gbOther; ++Button)
    cboxPadButton->addItem(QString::fromStdString(InputName({TInputKind::Pad, Button})), Button);
  BindPadBtn = Place(new QPushButton(QStringLiteral("Set &button"), Page), "BindPadBtn", 241, 209, 152, 25);
  DefaultKeysBtn = Place(new QPushButton(QStringLiteral("&Default"), Page), "DefaultKeysBtn", 8, 242, 110, 25);
  DefaultAllKeysBtn =
      Place(new QPushButton(QStringLiteral("All defa&ults"), Page), "DefaultAllKeysBtn", 126, 242, 110, 25);
  lblKeyStatus = Place(new QLabel(Page), "lblKeyStatus", 8, 272, 385, 28);
  lblKeyStatus->setWordWrap(true);
  lblKeyStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Every refused line of a file edited by hand, each with its reason; the list scrolls.
  lblRefusals = Place(new QLabel(QStringLiteral("Lines of Controls.ini the game refuses (left out when saved):"), Page),
                      "lblRefusals", 8, 304, 385, 13);
  lbRefusals = Place(new QListWidget(Page), "lbRefusals", 8, 320, 385, 96);
  // Wrapping, no eliding, no horizontal bar and adjusting rows together show each refusal in full
  // within the list's fixed width.
  lbRefusals->setWordWrap(true);  // a long reason wraps rather than being cut off
  lbRefusals->setTextElideMode(Qt::ElideNone);
  lbRefusals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbRefusals->setResizeMode(QListView::Adjust);
  // The list is display only: nothing can be selected in it or focused.
  lbRefusals->setSelectionMode(QAbstractItemView::NoSelection);
  lbRefusals->setFocusPolicy(Qt::NoFocus);

  // Set and Add differ only in FReplaceKey. The catcher's callbacks read it at the moment of the
  // press, so Set replaces the action's inputs and Add adds one.
  connect(BindKeyBtn, &QPushButton::clicked, this, [this] {
    FReplaceKey = true;
    lblKeyStatus->setText(QStringLiteral("Press the new key for %1.").arg(lvBindings->currentItem()->text(0)));
    KeyCatcher->Arm(true);
  });
  connect(AddKeyBtn, &QPushButton::clicked, this, [this] {
    FReplaceKey = false;
    lblKeyStatus->setText(QStringLiteral("Press another key for %1.").arg(lvBindings->currentItem()->text(0)));
    KeyCatcher->Arm(true);
  });
  // A key with no mapping arrives here as code 0, and BindInput refuses it with a message.
  KeyCatcher->OnKey = [this](uint32_t Code) { BindInput(static_cast<uint8_t>(TInputKind::Key), Code, FReplaceKey); };
  KeyCatcher->OnMouse = [this](uint32_t Button) {
    BindInput(static_cast<uint8_t>(TInputKind::Mouse), Button, FReplaceKey);
  };
  connect(BindPadBtn, &QPushButton::clicked, this, &TConfigForm::BindPadBtnClick);
  connect(DefaultKeysBtn, &QPushButton::clicked, this, &TConfigForm::DefaultKeysBtnClick);
  connect(DefaultAllKeysBtn, &QPushButton::clicked, this, &TConfigForm::DefaultAllKeysBtnClick);
}

// Raising and activating also brings forward a window that is already open behind the main dialog.
void TConfigForm::ControlsBtnClick() {
  ControlsWindow->show();
  ControlsWindow->raise();
  ControlsWindow->activateWindow();
}

// Fills both pages from FControls and lists the lines of the stored file that the bindings
// refused.
void TConfigForm::ShowControls() {
  // A spin box shows two decimals: a stored 0.125 stays 0.125 unless the user changes it.
  const float Sensitivity = FControls->MouseSensitivity();
  seMouseSensitivity->setValue(Sensitivity);
  // setValue rounds to two decimals: a stored 0.125 is shown as two decimals, and valueChanged
  // writes that rounded value into FControls. This line puts the stored 0.125 back.
  FControls->SetMouseSensitivity(Sensitivity);
  seMaxFrameRate->setValue(FControls->MaxFrameRate());
  cbGamepad->setChecked(FControls->Gamepad());
  cbPauseOnFocusLoss->setChecked(FControls->PauseOnFocusLoss());
  cbVSync->setChecked(FControls->VSync());
  ShowBindings();
  // Lines of the stored file that the game ignores; OK writes the bindings without them.
  lbRefusals->clear();
  for (const std::string &Line : FControls->Bindings().Refusals()) lbRefusals->addItem(QString::fromStdString(Line));
  // The refusal caption and list are hidden when there are no refusals.
  const bool Refused = lbRefusals->count() != 0;
  lblRefusals->setVisible(Refused);
  lbRefusals->setVisible(Refused);
  const int Count = lbRefusals->count();
  // For example, three refusals read "3 lines of Controls.ini are refused, listed below."; none
  // clears the status.
  lblKeyStatus->setText(Count == 0   ? QString()
                        : Count == 1 ? QStringLiteral("1 line of Controls.ini is refused, listed below.")
                                     : QStringLiteral("%1 lines of Controls.ini are refused, listed below.").arg(Count));
}

// Rewrites columns 1 and 2 of every row from the current bindings, taking each row's action from
// its stored index.
void TConfigForm::ShowBindings() {
  const TBindings &B = FControls->Bindings();
  for (int I = 0; I < lvBindings->topLevelItemCount(); ++I) {
    QTreeWidgetItem *Row = lvBindings->topLevelItem(I);
    const auto Action = static_cast<TAction>(Row->data(0, Qt::UserRole).toInt());
    Row->setText(1, InputsText(B.Inputs(Action, TBindings::KeysPart)));
    Row->setText(2, InputsText(B.Inputs(Action, TBindings::PadPart)));
  }
}

int TConfigForm::SelectedAction() const {
  const QTreeWidgetItem *Row = lvBindings->currentItem();
  // Returns -1 when no row is current, and callers then do nothing.
  return Row != nullptr ? Row->data(0, Qt::UserRole).toInt() : -1;
}

// Binds an input of the given kind to the selected action, either replacing its inputs or adding
// one, then reports in lblKeyStatus. Bind returns an empty string on success, or the reason for
// refusing.
void TConfigForm::BindInput(uint8_t Kind, uint32_t Code, bool Replace) {
  const int Action = SelectedAction();
  if (Action < 0) return;
  const TInput Input{static_cast<TInputKind>(Kind), Code};
  std::optional<TAction> Taken;
  const std::string Refused =
      Code == 0 ? std::string("that key has no name the game knows")
                : FControls->Bindings().Bind(static_cast<TAction>(Action), Input, Replace, &Taken);
  const QString Name = QString::fromLatin1(ActionName(static_cast<TAction>(Action)));
  if (!Refused.empty())
    lblKeyStatus->setText(QStringLiteral("Not bound to %1: %2.").arg(Name, QString::fromStdString(Refused)));
  else if (Taken)
    lblKeyStatus->setText(QStringLiteral("%1 now belongs to %2; %3 no longer has it.")
                              .arg(QString::fromStdString(InputName(Input)), Name,
                                   QString::fromLatin1(ActionName(*Taken))));
  else
    lblKeyStatus->setText(QStringLiteral("%1 bound to %2.").arg(QString::fromStdString(InputName(Input)), Name));
  // Every row is refreshed, because a taken input also changes another action's row.
  ShowBindings();
}

void TConfigForm::BindPadBtnClick() {
  // A controller button always replaces the action's controller inputs; there is no adding for the
  // pad.
  BindInput(static_cast<uint8_t>(TInputKind::Pad), cboxPadButton->currentData().toUInt(), true);
}

// Restores both the keyboard and controller parts of the selected action. The status shows a
// refusal reason or is cleared.
void TConfigForm::DefaultKeysBtnClick() {
  const int Action = SelectedAction();
  if (Action < 0) return;
  QString Refused;
  for (const auto Part : {TBindings::KeysPart, TBindings::PadPart})
    if (const std::string Why = FControls->Bindings().RestoreDefault(static_cast<TAction>(Action), Part); !Why.empty())
      Refused = QStringLiteral("Not back to its default: %1.").arg(QString::fromStdString(Why));
  lblKeyStatus->setText(Refused);
  ShowBindings();
}

// Restores every action's two parts. Refusals are not reported and the status is cleared.
void TConfigForm::DefaultAllKeysBtnClick() {
  for (size_t I = 0; I < ActionCount; ++I)
    for (const auto Part : {TBindings::KeysPart, TBindings::PadPart})
      FControls->Bindings().RestoreDefault(static_cast<TAction>(I), Part);
  lblKeyStatus->clear();
  ShowBindings();
}

void TConfigForm::seMouseSensitivityChange(double Value) {
  FControls->SetMouseSensitivity(static_cast<float>(Value));
}

// 0 stands for no frame cap, as the spin box's "Unlimited" shows.
void TConfigForm::seMaxFrameRateChange(int Value) { FControls->SetMaxFrameRate(Value); }

void TConfigForm::cbGamepadClick(bool Checked) { FControls->SetGamepad(Checked); }

void TConfigForm::cbPauseOnFocusLossClick(bool Checked) { FControls->SetPauseOnFocusLoss(Checked); }

void TConfigForm::cbVSyncClick(bool Checked) { FControls->SetVSync(Checked); }

void TConfigForm::cbWindowProportionsClick(bool Checked) {
  // A greyed box shows an implied tick rather than the stored choice, so a toggle while it is
  // greyed is not written to FDisplay.
  if (!cbWindowProportions->isEnabled()) return;
  FDisplay->SetWindowProportions(Checked);
  ShowProportions();  // unticked at a size that takes the screen's proportions anyway: greyed
}

// Implied is true when the chosen window size keeps the screen's proportions by itself and the
// option is off. The box is then greyed and ticked, and otherwise shows the stored option.
void TConfigForm::ShowProportions() {
  const bool Implied = FDisplay->OwnProportions(FWinOptions->Width(), FWinOptions->Height()) &&
                       !FDisplay->WindowProportions();
  // Blocking signals keeps the setChecked below from reaching cbWindowProportionsClick and storing
  // the shown tick.
  const QSignalBlocker Quiet(cbWindowProportions);
  cbWindowProportions->setEnabled(!Implied);
  cbWindowProportions->setChecked(Implied || FDisplay->WindowProportions());
  // The tooltip explains the grey tick, and it is cleared when the box is live.
  cbWindowProportions->setToolTip(Implied ? QStringLiteral("The chosen size takes the screen's proportions anyway.")
                                          : QString());
}

void TConfigForm::cbExclusiveFullscreenClick(bool Checked) { FDisplay->SetExclusiveFullscreen(Checked); }
