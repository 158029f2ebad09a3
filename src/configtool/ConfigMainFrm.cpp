#include "configtool/ConfigMainFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <exception>

#include "options/Controls.h"
#include "options/DisplayOptions.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/Window.h"

namespace {

// Every control is placed in pixels relative to its parent.
template <class Control>
Control *Place(Control *Widget, const char *Name, int Left, int Top, int Width, int Height) {
  Widget->setObjectName(QString::fromLatin1(Name));
  Widget->setGeometry(Left, Top, Width, Height);
  return Widget;
}

// A fixed list: the user picks an item and cannot type.
QComboBox *MakeList(QWidget *Parent, const char *Name, int Left, int Top, const QStringList &Items) {
  auto *List = Place(new QComboBox(Parent), Name, Left, Top, 145, 21);
  List->setEditable(false);
  List->addItems(Items);
  return List;
}

// Space kept between a widened control and the right edge of its parent, in pixels.
constexpr int RightMargin = 4;

// The pixel width a list needs to show its longest item in full when closed.
int ListWidthForItems(const QComboBox &List) {
  QStyleOptionComboBox Option;
  Option.initFrom(&List);
  Option.editable = List.isEditable();
  Option.frame = List.hasFrame();
  const QRect Field = List.style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, &List);
  int Longest = 0;
  for (int I = 0; I < List.count(); ++I)
    Longest = std::max(Longest, List.fontMetrics().horizontalAdvance(List.itemText(I)));
  // The item text is drawn one pixel in from each side of the edit field.
  return List.width() - Field.width() + Longest + 2;
}

// Widens Control to Needed pixels when it is narrower, never past its parent's right edge.
void GrowTo(QWidget &Control, int Needed) {
  const int Room = Control.parentWidget()->width() - Control.x() - RightMargin;
  if (Control.width() < Needed) Control.resize(std::max(Control.width(), std::min(Needed, Room)), Control.height());
}

}  // namespace

std::function<std::vector<TDisplaySize>()> TConfigForm::DisplaySizes = ListDisplaySizes;

TConfigForm::TConfigForm(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("ConfigForm"));
  setWindowTitle(QString::fromLatin1(ConfigCaption));
  // 8 points at 96 pixels per inch; where the family is missing the desktop's nearest
  // sans face of the same pixel size stands in (the geometry below is checked against it).
  QFont Font(QStringLiteral("MS Sans Serif"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(11);
  setFont(Font);
  setFixedSize(ConfigWidth, ConfigHeight);
  setSizeGripEnabled(false);

  CreateControls();
  CreateControlsWindow();
  FitCaptions();

  FOptions = std::make_unique<TKeltoOptions>();
  FWinOptions = std::make_unique<TWinKeltoOptions>();
  FDisplay = std::make_unique<TDisplayOptions>();
  ShowOptions();
  FControls = std::make_unique<TControlOptions>();
  ShowControls();
}

TConfigForm::~TConfigForm() = default;

void TConfigForm::CreateControls() {
  OKBtn = Place(new QPushButton(QStringLiteral("OK"), this), "OKBtn", 231, 260, 75, 25);
  CancelBtn = Place(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn", 319, 260, 75, 25);
  ApplyBtn = Place(new QPushButton(QStringLiteral("Apply"), this), "ApplyBtn", 143, 260, 75, 25);
  // Beside the buttons, where the dialog has room: the settings beyond this dialog's own.
  ControlsBtn = Place(new QPushButton(QStringLiteral("Con&trols..."), this), "ControlsBtn", 8, 260, 75, 25);
  OKBtn->setDefault(true);  // Enter; Esc and the close box reject the dialog like Cancel

  GroupBox1 = Place(new QGroupBox(QStringLiteral(" Display options "), this), "GroupBox1", 208, 8, 185, 153);
  cbFullscreen = Place(new QCheckBox(QStringLiteral("&Fullscreen"), GroupBox1), "cbFullscreen", 16, 24, 97, 17);
  lblResolution = Place(new QLabel(QStringLiteral("&Resolution:"), GroupBox1), "lblResolution", 20, 56, 53, 13);
  cboxResolution = MakeList(GroupBox1, "cboxResolution", 16, 72, {});
  for (const TResolution &Entry : ResolutionTable) cboxResolution->addItem(QString::fromLatin1(Entry.Text));
  cboxResolution->addItem(QString::fromLatin1(DesktopResolutionText));
  for (const TDisplaySize &Size : DisplaySizes ? DisplaySizes() : std::vector<TDisplaySize>()) {
    const bool InTable = std::any_of(ResolutionTable.begin(), ResolutionTable.end(), [&](const TResolution &Entry) {
      return Entry.Width == Size.Width && Entry.Height == Size.Height;
    });
    if (InTable) continue;
    FModeSizes.emplace_back(Size.Width, Size.Height);
    cboxResolution->addItem(QStringLiteral("%1x%2").arg(Size.Width).arg(Size.Height));
  }
  lblColorBits = Place(new QLabel(QStringLiteral("&Color bits:"), GroupBox1), "lblColorBits", 19, 108, 46, 13);
  cboxColorBits = MakeList(GroupBox1, "cboxColorBits", 16, 124, {});
  for (const TColorBits &Entry : ColorBitsTable) cboxColorBits->addItem(QString::fromLatin1(Entry.Text));

  GroupBox2 = Place(new QGroupBox(QStringLiteral(" Rendering options "), this), "GroupBox2", 8, 8, 185, 241);
  cbShadows = Place(new QCheckBox(QStringLiteral("&Shadows"), GroupBox2), "cbShadows", 16, 24, 97, 17);
  lblTextureFiltering =
      Place(new QLabel(QStringLiteral("Texture filtering:"), GroupBox2), "lblTextureFiltering", 16, 56, 75, 13);
  cboxTextureFilering = MakeList(GroupBox2, "cboxTextureFilering", 16, 72,
                                 {QStringLiteral("Linear filtering"), QStringLiteral("Nearest filtering"),
                                  QStringLiteral("Linear mipmap filtering"), QStringLiteral("Nearest mipmap filtering")});
  cbShowFrameRate =
      Place(new QCheckBox(QStringLiteral("&Show frame rate"), GroupBox2), "cbShowFrameRate", 16, 104, 153, 17);
  lblModelDetail = Place(new QLabel(QStringLiteral("&Model detail:"), GroupBox2), "lblModelDetail", 16, 136, 60, 13);
  cboxModelDetail = MakeList(GroupBox2, "cboxModelDetail", 16, 152,
                             {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High"),
                              QStringLiteral("Very High")});

  GroupBox3 = Place(new QGroupBox(QStringLiteral(" Sound options"), this), "GroupBox3", 208, 168, 185, 81);
  cbSound = Place(new QCheckBox(QStringLiteral("S&ound"), GroupBox3), "cbSound", 16, 24, 97, 17);
  cbMusic = Place(new QCheckBox(QStringLiteral("&Music"), GroupBox3), "cbMusic", 16, 48, 97, 17);

  lblResolution->setBuddy(cboxResolution);
  lblColorBits->setBuddy(cboxColorBits);
  lblTextureFiltering->setBuddy(cboxTextureFilering);
  lblModelDetail->setBuddy(cboxModelDetail);

  // Tab order: the buttons, then each group box's controls in turn.
  QWidget *const TabOrder[] = {OKBtn,     CancelBtn,           ApplyBtn,        ControlsBtn,   cbFullscreen,
                               cboxResolution, cboxColorBits,  cbShadows,       cboxTextureFilering,
                               cbShowFrameRate, cboxModelDetail, cbSound,       cbMusic};
  for (size_t I = 1; I < std::size(TabOrder); ++I) setTabOrder(TabOrder[I - 1], TabOrder[I]);
  OKBtn->setFocus();

  connect(OKBtn, &QPushButton::clicked, this, &TConfigForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TConfigForm::CancelBtnClick);
  connect(ApplyBtn, &QPushButton::clicked, this, &TConfigForm::ApplyBtnClick);
  connect(ControlsBtn, &QPushButton::clicked, this, &TConfigForm::ControlsBtnClick);
  // Check boxes report every change of state, lists only the user's choices (mouse,
  // keyboard or wheel), so showing the stored values never rewrites a size that the
  // lists cannot show.
  connect(cbFullscreen, &QCheckBox::toggled, this, &TConfigForm::cbFullscreenClick);
  connect(cboxResolution, &QComboBox::activated, this, &TConfigForm::cboxResolutionChange);
  connect(cboxColorBits, &QComboBox::activated, this, &TConfigForm::cboxColorBitsChange);
  connect(cbShadows, &QCheckBox::toggled, this, &TConfigForm::cbShadowsClick);
  connect(cboxTextureFilering, &QComboBox::activated, this, &TConfigForm::cboxTextureFileringChange);
  connect(cbShowFrameRate, &QCheckBox::toggled, this, &TConfigForm::cbShowFrameRateClick);
  connect(cboxModelDetail, &QComboBox::activated, this, &TConfigForm::cboxModelDetailChange);
  connect(cbSound, &QCheckBox::toggled, this, &TConfigForm::cbSoundClick);
  connect(cbMusic, &QCheckBox::toggled, this, &TConfigForm::cbMusicClick);
}

// The layout is drawn for an 8-point face of fixed metrics; a wider stand-in face would cut
// captions and list items off. Labels size themselves to their caption, and a check box or
// list that is too narrow grows to the right, inside its group box. Positions never change.
void TConfigForm::FitCaptions() {
  for (QLabel *Label : findChildren<QLabel *>()) GrowTo(*Label, Label->sizeHint().width());
  for (QCheckBox *Box : findChildren<QCheckBox *>()) GrowTo(*Box, Box->sizeHint().width());
  for (QComboBox *List : findChildren<QComboBox *>()) GrowTo(*List, ListWidthForItems(*List));
}

void TConfigForm::ShowOptions() {
  cbShadows->setChecked(FOptions->Shadows());
  cboxTextureFilering->setCurrentIndex(static_cast<int>(FOptions->TextureFiltering()));
  cbSound->setChecked(FOptions->SoundEnabled());
  cbMusic->setChecked(FOptions->MusicEnabled());
  cbShowFrameRate->setChecked(FOptions->ShowFrameRate());
  cboxModelDetail->setCurrentIndex(static_cast<int>(FOptions->ModelDetail()));

  cbFullscreen->setChecked(FWinOptions->Fullscreen());
  // No entry selected when the stored mode is not one the lists offer.
  int Selected = -1;
  const std::pair<int, int> Stored{FWinOptions->Width(), FWinOptions->Height()};
  for (size_t I = 0; I < ResolutionTable.size(); ++I)
    if (Stored == std::pair<int, int>{ResolutionTable[I].Width, ResolutionTable[I].Height})
      Selected = static_cast<int>(I);
  for (size_t I = 0; I < FModeSizes.size(); ++I)
    if (Stored == FModeSizes[I]) Selected = static_cast<int>(ResolutionTable.size() + 1 + I);
  if (FDisplay->DesktopResolution()) Selected = static_cast<int>(ResolutionTable.size());
  cboxResolution->setCurrentIndex(Selected);
  ShowProportions();
  cbExclusiveFullscreen->setChecked(FDisplay->ExclusiveFullscreen());
  Selected = -1;
  for (size_t I = 0; I < ColorBitsTable.size(); ++I)
    if (FWinOptions->ColorBits() == ColorBitsTable[I].ColorBits) Selected = static_cast<int>(I);
  cboxColorBits->setCurrentIndex(Selected);
}

void TConfigForm::ShowError(const QString &Text) {
  QMessageBox Box(QMessageBox::Critical, QString::fromLatin1(ConfigCaption), Text, QMessageBox::Ok, this);
  Box.exec();
}

bool TConfigForm::SaveOptions() {
  try {
    FOptions->Save();
    FWinOptions->Save();
    FControls->Save();
    FDisplay->Save();
    return true;
  } catch (const std::exception &E) {
    ShowError(QString::fromLocal8Bit(E.what()));
    return false;
  }
}

void TConfigForm::OKBtnClick() {
  if (SaveOptions()) accept();
}

void TConfigForm::CancelBtnClick() { reject(); }

void TConfigForm::ApplyBtnClick() { SaveOptions(); }

void TConfigForm::cbFullscreenClick(bool Checked) { FWinOptions->SetFullscreen(Checked); }

void TConfigForm::cboxResolutionChange(int Index) {
  const int Table = static_cast<int>(ResolutionTable.size());
  if (Index < 0 || Index > Table + static_cast<int>(FModeSizes.size())) return;
  FDisplay->SetDesktopResolution(Index == Table);
  if (Index < Table) {
    FWinOptions->SetWidth(ResolutionTable[Index].Width);
    FWinOptions->SetHeight(ResolutionTable[Index].Height);
  } else if (Index > Table) {
    FWinOptions->SetWidth(FModeSizes[Index - Table - 1].first);
    FWinOptions->SetHeight(FModeSizes[Index - Table - 1].second);
  }
  ShowProportions();
}

void TConfigForm::cboxColorBitsChange(int Index) {
  if (Index < 0 || Index >= static_cast<int>(ColorBitsTable.size())) return;
  FWinOptions->SetColorBits(ColorBitsTable[Index].ColorBits);
}

void TConfigForm::cbShadowsClick(bool Checked) { FOptions->SetShadows(Checked); }

void TConfigForm::cboxTextureFileringChange(int Index) {
  if (Index < 0) return;
  FOptions->SetTextureFiltering(static_cast<TTextureFiltering>(Index));
}

void TConfigForm::cbShowFrameRateClick(bool Checked) { FOptions->SetShowFrameRate(Checked); }

void TConfigForm::cboxModelDetailChange(int Index) {
  if (Index < 0) return;
  FOptions->SetModelDetail(static_cast<TModelDetail>(Index));
}

void TConfigForm::cbSoundClick(bool Checked) { FOptions->SetSoundEnabled(Checked); }

void TConfigForm::cbMusicClick(bool Checked) { FOptions->SetMusicEnabled(Checked); }
