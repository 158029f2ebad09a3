// The options dialog driven as a user drives it (mouse clicks and key presses through
// QTest, offscreen), with the settings store in a temporary XDG_CONFIG_HOME. Stored values
// are checked byte for byte against streams built here by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "configtool/ConfigMainFrm.h"
#include "platform/Window.h"

namespace fs = std::filesystem;
using TBytes = std::vector<uint8_t>;

namespace {

// ---- component streams, built byte by byte ----

TBytes ShortString(const std::string &Text) {
  // One length byte followed by the raw characters; the length is cast to uint8_t, so only its low
  // byte would survive for texts of 256 or more characters, and every name used here is far
  // shorter.
  TBytes Bytes;
  Bytes.reserve(Text.size() + 1);
  Bytes.push_back(static_cast<uint8_t>(Text.size()));
  for (char C : Text) Bytes.push_back(static_cast<uint8_t>(C));
  return Bytes;
}

// Joins the parts in the order given, so each property below reads name first, then tag and value.
TBytes Concat(std::initializer_list<TBytes> Parts) {
  TBytes All;
  for (const TBytes &Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}

// A property is its name as a short string followed by one tag byte chosen by Value, 0x09 for true
// and 0x08 for false, with no value bytes after it.
TBytes Bool(const std::string &Name, bool Value) { return Concat({ShortString(Name), {uint8_t(Value ? 0x09 : 0x08)}}); }
// Tag 0x07, then the identifier as a second short string: Ident("ModelDetail", "mdLow") is 11, the
// 11 name bytes, 0x07, 5, then the 5 bytes of mdLow.
TBytes Ident(const std::string &Name, const std::string &Identifier) {
  return Concat({ShortString(Name), {0x07}, ShortString(Identifier)});
}
// Picks the narrowest of three widths and writes the value low byte first: 32 fits the first range
// and becomes 0x02 0x20, while 800 = 0x0320 needs the second and becomes 0x03 0x20 0x03; only
// values beyond -32768 .. 32767 take the four bytes after 0x04.
TBytes Int(const std::string &Name, int Value) {
  if (Value >= -128 && Value <= 127) return Concat({ShortString(Name), {0x02, uint8_t(Value)}});
  if (Value >= -32768 && Value <= 32767) return Concat({ShortString(Name), {0x03, uint8_t(Value), uint8_t(Value >> 8)}});
  return Concat({ShortString(Name),
                 {0x04, uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)}});
}

// Header, class name, one 0x00, the properties in the order listed, then two 0x00 bytes that close
// the stream. Since the comparisons are byte for byte, Properties must be listed in the order the
// stored file is expected to hold them.
TBytes Stream(const std::string &ClassName, std::initializer_list<TBytes> Properties) {
  TBytes Bytes = Concat({{'T', 'P', 'F', '0'}, ShortString(ClassName), {0x00}});
  for (const TBytes &Property : Properties) Bytes.insert(Bytes.end(), Property.begin(), Property.end());
  Bytes.insert(Bytes.end(), {0x00, 0x00});
  return Bytes;
}
// Called with no properties these give the shortest streams, which the tests expect whenever every
// option of that stream is at its default.
TBytes Options(std::initializer_list<TBytes> Properties = {}) { return Stream("TKeltoOptions", Properties); }
TBytes WinOptions(std::initializer_list<TBytes> Properties = {}) { return Stream("TWinKeltoOptions", Properties); }

// ---- the dialog under test ----

// Records error texts instead of showing a modal box.
class TTestForm : public TConfigForm {
 public:
  // Each text passed to ShowError, in order; the failure tests expect exactly one after a refused
  // save and no second one after the retry.
  std::vector<QString> Errors;

 protected:
  // Collecting the text instead of showing a box keeps the run from blocking on a modal dialog;
  // the message-box test builds a plain TConfigForm to see the real one.
  void ShowError(const QString &Text) override { Errors.push_back(Text); }
};

// Clicks 5 pixels in from the left edge at half the height, rather than at the centre point QTest
// would use by default.
void Click(QWidget *Widget) { QTest::mouseClick(Widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, Widget->height() / 2)); }

// Sends the press and release to Widget itself; the mnemonic tests send Alt keys to the form so
// that the window's shortcut handling receives them.
void Press(QWidget *Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QTest::keyClick(Widget, Key, Modifiers);
}

class ConfigForm : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is pointed at the fresh temporary folder before any form is made, so every
  // test starts with an empty store; the final 1 replaces any value already in the environment.
  void SetUp() override {
    ASSERT_TRUE(FHome.isValid());
    setenv("XDG_CONFIG_HOME", FHome.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    // Leave nothing read-only behind for the temporary folder's clean-up.
    std::error_code Error;
    // Only the key folder is ever made read-only, by the read-only test; the error_code overloads
    // report failure in Error instead of throwing, since most tests never create the folder.
    if (fs::exists(Key(), Error)) fs::permissions(Key(), fs::perms::owner_all, fs::perm_options::add, Error);
  }

  // The folder the store writes into beneath XDG_CONFIG_HOME; each value is one file in it, named
  // after the value.
  fs::path Key() const { return fs::path(FHome.path().toStdString()) / "Quiltmark" / "Kelto3D"; }

  // Reads a value's file whole, in binary; nullopt when it cannot be opened, which the tests use
  // to tell a value that was never written from one with any content.
  std::optional<TBytes> Stored(const std::string &Value) const {
    std::ifstream File(Key() / Value, std::ios::binary);
    if (!File) return std::nullopt;
    return TBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
  }
  // Creates the key folder when needed and writes Bytes exactly; the ofstream is a temporary, so
  // the file is closed and complete before the next statement builds a form that reads it.
  void Store(const std::string &Value, const TBytes &Bytes) {
    fs::create_directories(Key());
    std::ofstream(Key() / Value, std::ios::binary).write(reinterpret_cast<const char *>(Bytes.data()), Bytes.size());
  }
  // A non-empty folder where the value's file should be: the store cannot replace it.
  void Block(const std::string &Value) { fs::create_directories(Key() / Value / "in-the-way"); }

  // Shows the form and waits until it is the active window, since keyboard focus, Tab and Alt
  // mnemonics only reach an active window; an ASSERT inside this void helper ends only the helper
  // on failure, not the calling test.
  static void Activate(QWidget &Form) {
    Form.show();
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  }

  // Created with the fixture and removed with it, taking the store's files along; SetUp checks
  // that it could be made.
  QTemporaryDir FHome;
};

// ---- opening ----

TEST_F(ConfigForm, FirstStartShowsTheDefaultsAndWritesNothing) {
  // A fresh form reads an empty store; besides showing the defaults, constructing it must not
  // create the key folder.
  TTestForm Form;
  EXPECT_TRUE(Form.cbShadows->isChecked());
  EXPECT_TRUE(Form.cbSound->isChecked());
  EXPECT_TRUE(Form.cbMusic->isChecked());
  EXPECT_FALSE(Form.cbShowFrameRate->isChecked());
  EXPECT_TRUE(Form.cbFullscreen->isChecked());
  EXPECT_EQ(Form.cboxTextureFilering->currentText(), "Linear mipmap filtering");
  EXPECT_EQ(Form.cboxModelDetail->currentText(), "Normal");
  EXPECT_EQ(Form.cboxResolution->currentText(), "640x480");
  EXPECT_EQ(Form.cboxColorBits->currentText(), "16 bit");
  EXPECT_FALSE(fs::exists(Key()));
}

TEST_F(ConfigForm, StoredValuesAreShown) {
  // Model detail and texture filtering are stored as identifiers and the switches as booleans;
  // MusicEnabled is absent and so cbMusic keeps its default, ticked.
  Store("Options", Options({Ident("TextureFiltering", "tfNearest"), Bool("ShowFrameRate", true),
                            Bool("SoundEnabled", false), Bool("Shadows", false), Ident("ModelDetail", "mdVeryHigh")}));
  // Width and Height exceed 127 and take the two-byte Int form, while 32 takes the one-byte form.
  Store("WinOptions", WinOptions({Bool("Fullscreen", false), Int("Width", 800), Int("Height", 600), Int("ColorBits", 32)}));
  TTestForm Form;
  EXPECT_FALSE(Form.cbShadows->isChecked());
  EXPECT_FALSE(Form.cbSound->isChecked());
  EXPECT_TRUE(Form.cbMusic->isChecked());
  EXPECT_TRUE(Form.cbShowFrameRate->isChecked());
  EXPECT_FALSE(Form.cbFullscreen->isChecked());
  EXPECT_EQ(Form.cboxTextureFilering->currentText(), "Nearest filtering");
  EXPECT_EQ(Form.cboxModelDetail->currentText(), "Very High");
  EXPECT_EQ(Form.cboxResolution->currentText(), "800x600");
  EXPECT_EQ(Form.cboxColorBits->currentText(), "32 bit");
}

TEST_F(ConfigForm, DamagedStoredValuesShowTheDefaults) {
  // A wrong header with nothing after it, and an empty file: both must give the defaults rather
  // than keep the form from opening.
  Store("Options", {'X', 'P', 'F', '0', 0x00});
  Store("WinOptions", {});
  TTestForm Form;
  EXPECT_TRUE(Form.cbShadows->isChecked());
  EXPECT_EQ(Form.cboxTextureFilering->currentText(), "Linear mipmap filtering");
  EXPECT_EQ(Form.cboxResolution->currentText(), "640x480");
  EXPECT_EQ(Form.cboxColorBits->currentText(), "16 bit");
}

// ---- each control changes its option; OK stores it ----

struct TChange {
  // Names the case for SCOPED_TRACE; Use drives one control away from its default, and the two
  // Expected streams are the whole files OK must write, every unchanged option being left out.
  const char *Control;
  void (*Use)(TConfigForm &);
  TBytes ExpectedOptions;
  TBytes ExpectedWinOptions;
};

TEST_F(ConfigForm, EachControlChangesItsOptionAndOKStoresIt) {
  // Every case starts from an empty store, so only the changed property appears. A combo box moved
  // by Down lands on the entry after its default: texture filtering goes from Linear mipmap to
  // Nearest mipmap, colour depth from 16 to 24 bit; Home and End pick the first and last entries,
  // Up on model detail goes from Normal to Low.
  const TChange Cases[] = {
      // The third entry (Desktop and the display's sizes follow it).
      {"cboxResolution 1024x768",
       [](TConfigForm &F) {
         // Two steps down from 640x480 pass 800x600 and stop on 1024x768.
         Press(F.cboxResolution, Qt::Key_Down);
         Press(F.cboxResolution, Qt::Key_Down);
       },
       Options(),
       WinOptions({Int("Width", 1024), Int("Height", 768)})},
      {"cboxResolution 800x600", [](TConfigForm &F) { Press(F.cboxResolution, Qt::Key_Down); }, Options(),
       WinOptions({Int("Width", 800), Int("Height", 600)})},
      {"cboxColorBits 24 bit", [](TConfigForm &F) { Press(F.cboxColorBits, Qt::Key_Down); }, Options(),
       WinOptions({Int("ColorBits", 24)})},
      {"cboxColorBits 32 bit", [](TConfigForm &F) { Press(F.cboxColorBits, Qt::Key_End); }, Options(),
       WinOptions({Int("ColorBits", 32)})},
      {"cbFullscreen", [](TConfigForm &F) { Click(F.cbFullscreen); }, Options(), WinOptions({Bool("Fullscreen", false)})},
      {"cboxTextureFilering Linear", [](TConfigForm &F) { Press(F.cboxTextureFilering, Qt::Key_Home); },
       Options({Ident("TextureFiltering", "tfLinear")}), WinOptions()},
      {"cboxTextureFilering Nearest mipmap", [](TConfigForm &F) { Press(F.cboxTextureFilering, Qt::Key_Down); },
       Options({Ident("TextureFiltering", "tfMipMapNearest")}), WinOptions()},
      {"cbShowFrameRate", [](TConfigForm &F) { Click(F.cbShowFrameRate); }, Options({Bool("ShowFrameRate", true)}),
       WinOptions()},
      {"cbSound", [](TConfigForm &F) { Click(F.cbSound); }, Options({Bool("SoundEnabled", false)}), WinOptions()},
      {"cbMusic", [](TConfigForm &F) { Click(F.cbMusic); }, Options({Bool("MusicEnabled", false)}), WinOptions()},
      {"cbShadows", [](TConfigForm &F) { Click(F.cbShadows); }, Options({Bool("Shadows", false)}), WinOptions()},
      {"cboxModelDetail Low", [](TConfigForm &F) { Press(F.cboxModelDetail, Qt::Key_Up); },
       Options({Ident("ModelDetail", "mdLow")}), WinOptions()},
      {"cboxModelDetail Very High", [](TConfigForm &F) { Press(F.cboxModelDetail, Qt::Key_End); },
       Options({Ident("ModelDetail", "mdVeryHigh")}), WinOptions()},
  };
  // remove_all clears what the previous case's OK wrote, and a new form per case keeps one case's
  // change out of the next.
  for (const TChange &Case : Cases) {
    SCOPED_TRACE(Case.Control);
    fs::remove_all(Key());
    TTestForm Form;
    Form.show();
    Case.Use(Form);
    // Checked before the click: changing a control alone must leave the store untouched.
    EXPECT_FALSE(fs::exists(Key())) << "written before OK";
    Click(Form.OKBtn);
    EXPECT_TRUE(Form.Errors.empty());
    // result() tells an accepted close from a rejected one, since both hide the dialog.
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_FALSE(Form.isVisible());
    // Stored returns an optional, so the comparison only succeeds when the file exists: both
    // values must be written even when one of them holds no properties.
    EXPECT_EQ(Stored("Options"), Case.ExpectedOptions);
    EXPECT_EQ(Stored("WinOptions"), Case.ExpectedWinOptions);
  }
}

// Nothing is changed, yet OK must still write both values, each holding only its header, class
// name and terminators.
TEST_F(ConfigForm, OKWithEveryControlAtItsDefaultWritesTheShortestValues) {
  TTestForm Form;
  Form.show();
  Click(Form.OKBtn);
  const TBytes ExpectedOptions = {0x54, 0x50, 0x46, 0x30, 0x0D, 'T', 'K', 'e', 'l', 't', 'o',
                                  'O',  'p',  't',  'i',  'o',  'n', 's', 0x00, 0x00, 0x00};
  const TBytes ExpectedWinOptions = {0x54, 0x50, 0x46, 0x30, 0x10, 'T', 'W', 'i', 'n', 'K', 'e', 'l',
                                     't',  'o',  'O',  'p',  't',  'i', 'o', 'n', 's', 0x00, 0x00, 0x00};
  EXPECT_EQ(Stored("Options"), ExpectedOptions);
  EXPECT_EQ(Stored("WinOptions"), ExpectedWinOptions);
  // 21 = 4 header bytes + 1 length byte + 13 name bytes + one 0x00 + two closing 0x00; the
  // 16-character WinOptions class name makes it 24.
  EXPECT_EQ(Stored("Options")->size(), 21u);
  EXPECT_EQ(Stored("WinOptions")->size(), 24u);
}

TEST_F(ConfigForm, AStoredModeTheListsDoNotOfferShowsNoSelectionAndSurvivesOK) {
  // Neither 1280x1024 nor 8 bit is an entry of its list, so both combo boxes show no selection
  // (index -1), and OK must write the stored stream back unchanged, byte for byte.
  const TBytes Odd = WinOptions({Int("Width", 1280), Int("Height", 1024), Int("ColorBits", 8)});
  Store("WinOptions", Odd);
  {
    TTestForm Form;
    EXPECT_EQ(Form.cboxResolution->currentIndex(), -1);
    EXPECT_EQ(Form.cboxColorBits->currentIndex(), -1);
    Form.show();
    Click(Form.cbSound);  // another option changes; the mode must not
    Click(Form.OKBtn);
    EXPECT_EQ(Stored("WinOptions"), Odd);
  }
  {
    // A width alone that matches an entry is not a match.
    Store("WinOptions", WinOptions({Int("Width", 800), Int("Height", 480)}));
    TTestForm Form;
    // 800 matches an entry's width but 480 is no entry's height with it, so the list still shows
    // no selection.
    EXPECT_EQ(Form.cboxResolution->currentIndex(), -1);
  }
  {
    // Picking a size replaces the stored one; the colour depth still survives.
    Store("WinOptions", Odd);
    TTestForm Form;
    Form.show();
    // Home picks the first entry; 640x480 is the default size, so Width and Height drop out of the
    // stream and only the stored ColorBits 8 stays.
    Press(Form.cboxResolution, Qt::Key_Home);
    EXPECT_EQ(Form.cboxResolution->currentText(), "640x480");
    Click(Form.OKBtn);
    EXPECT_EQ(Stored("WinOptions"), WinOptions({Int("ColorBits", 8)}));
  }
}

TEST_F(ConfigForm, StoredStencilShadowsSurvivesOK) {
  // StencilShadows has no control in the dialog; the test requires that OK keeps it as stored,
  // both when nothing changes and when another option is rewritten around it.
  const TBytes Stencil = Options({Bool("StencilShadows", true), Ident("ModelDetail", "mdHigh")});
  Store("Options", Stencil);
  {
    TTestForm Form;
    Form.show();
    Click(Form.OKBtn);
    EXPECT_EQ(Stored("Options"), Stencil);
  }
  {
    TTestForm Form;
    Form.show();
    Click(Form.cbShowFrameRate);
    Click(Form.OKBtn);
    // ShowFrameRate comes first and StencilShadows keeps its place ahead of ModelDetail: the order
    // the rewritten stream is expected to hold.
    EXPECT_EQ(Stored("Options"),
              Options({Bool("ShowFrameRate", true), Bool("StencilShadows", true), Ident("ModelDetail", "mdHigh")}));
  }
}

// ---- closing without saving, Apply ----

TEST_F(ConfigForm, ClosingWithoutOKLeavesTheStoreUnchanged) {
  struct TClose {
    const char *Way;
    void (*Close)(TConfigForm &);
  };
  // Three ways to leave: the Cancel button, Escape sent to a child control, and close(), which a
  // click on the title bar's close box would cause.
  const TClose Ways[] = {
      {"Cancel button", [](TConfigForm &F) { Click(F.CancelBtn); }},
      {"Esc", [](TConfigForm &F) { Press(F.cbSound, Qt::Key_Escape); }},
      {"close box", [](TConfigForm &F) { F.close(); }},
  };
  // Non-default stored values, so any save of the changed controls would show up in the bytes.
  const TBytes StoredOptions = Options({Bool("MusicEnabled", false)});
  const TBytes StoredWinOptions = WinOptions({Int("Width", 800), Int("Height", 600)});
  for (const TClose &Way : Ways) {
    SCOPED_TRACE(Way.Way);
    Store("Options", StoredOptions);
    Store("WinOptions", StoredWinOptions);
    TTestForm Form;
    Form.show();
    // Changes to controls of both streams, none of which may reach the store.
    Click(Form.cbMusic);
    Click(Form.cbFullscreen);
    Press(Form.cboxResolution, Qt::Key_End);
    Press(Form.cboxTextureFilering, Qt::Key_Home);
    Way.Close(Form);
    // Every way out must leave result() Rejected as well as hide the dialog.
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Stored("Options"), StoredOptions);
    EXPECT_EQ(Stored("WinOptions"), StoredWinOptions);
  }
  // Nothing stored at all: nothing is created either.
  fs::remove_all(Key());
  TTestForm Form;
  Form.show();
  Click(Form.cbMusic);
  Click(Form.CancelBtn);
  // Cancel must not even create the key folder.
  EXPECT_FALSE(fs::exists(Key()));
}

TEST_F(ConfigForm, ApplySavesAndStaysOpenAndCancelKeepsWhatApplyWrote) {
  TTestForm Form;
  Form.show();
  Click(Form.cbFullscreen);
  Press(Form.cboxColorBits, Qt::Key_End);
  Click(Form.ApplyBtn);
  EXPECT_TRUE(Form.isVisible());
  const TBytes Applied = WinOptions({Bool("Fullscreen", false), Int("ColorBits", 32)});
  // Apply writes Options as well although nothing in it changed, so that file holds only its
  // header.
  EXPECT_EQ(Stored("Options"), Options());
  EXPECT_EQ(Stored("WinOptions"), Applied);

  // Apply again after another change, then Cancel a third change.
  Click(Form.cbShowFrameRate);
  // A second Apply after another change; the Cancel that follows must undo neither Apply.
  Click(Form.ApplyBtn);
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Stored("Options"), Options({Bool("ShowFrameRate", true)}));
  Click(Form.cbSound);
  Click(Form.CancelBtn);
  EXPECT_FALSE(Form.isVisible());
  // cbSound's change is lost: the store keeps the second Apply's Options and the first Apply's
  // WinOptions.
  EXPECT_EQ(Stored("Options"), Options({Bool("ShowFrameRate", true)}));
  EXPECT_EQ(Stored("WinOptions"), Applied);
}

// ---- a store that refuses the write ----

TEST_F(ConfigForm, AFailedSaveShowsTheErrorAndKeepsTheDialogOpen) {
  const char *const Buttons[] = {"OK", "Apply"};
  for (const char *Button : Buttons) {
    // Each button meets each obstacle; Blocked is copied into a std::string for every iteration,
    // so the comparisons below are string comparisons.
    for (const std::string Blocked : {"Options", "WinOptions", "key folder"}) {
      SCOPED_TRACE(std::string(Button) + " with " + Blocked + " blocked");
      // Removes the key folder's parent as well, so a file put there by the previous iteration
      // cannot remain.
      fs::remove_all(fs::path(FHome.path().toStdString()) / "Quiltmark");
      if (Blocked == "key folder") {
        // A file where the folder should be: the key cannot be created.
        fs::create_directories(Key().parent_path().parent_path());
        // The file sits at the key folder's parent path, so no folder can be created below it.
        std::ofstream(Key().parent_path()) << "not a folder";
      } else {
        Block(Blocked);
      }
      TTestForm Form;
      Form.show();
      Click(Form.cbMusic);
      Click(std::string(Button) == "OK" ? Form.OKBtn : Form.ApplyBtn);
      // A blocked key folder fails at the first value written, so its error names Options just as
      // a blocked Options file does.
      const std::string Value = Blocked == "WinOptions" ? "WinOptions" : "Options";
      ASSERT_EQ(Form.Errors.size(), 1u);
      EXPECT_EQ(Form.Errors[0].toStdString(), "Failed to set data for '" + Value + "'");
      EXPECT_TRUE(Form.isVisible());
      EXPECT_NE(Form.result(), QDialog::Accepted);
      // Options is written before WinOptions: when WinOptions fails, Options is already stored;
      // when Options fails, WinOptions must not have been written at all.
      if (Blocked == "WinOptions") {
        EXPECT_EQ(Stored("Options"), Options({Bool("MusicEnabled", false)}));
      } else if (Blocked == "Options") {
        EXPECT_FALSE(Stored("WinOptions").has_value()) << "WinOptions written after Options failed";
      }
      // Once the obstacle is gone, OK saves and closes.
      fs::remove_all(fs::path(FHome.path().toStdString()) / "Quiltmark");
      // The same form retries once the obstacle is gone; the count staying at 1 shows the retry
      // raised no second error.
      Click(Form.OKBtn);
      EXPECT_EQ(Form.Errors.size(), 1u);
      EXPECT_FALSE(Form.isVisible());
      EXPECT_EQ(Stored("Options"), Options({Bool("MusicEnabled", false)}));
      // cbMusic's change is in Options, so WinOptions holds only its header.
      EXPECT_EQ(Stored("WinOptions"), WinOptions());
    }
  }
}

TEST_F(ConfigForm, AReadOnlyKeyFolderShowsTheError) {
  // The root user is not held back by permission bits, so the read-only folder would not refuse
  // the write.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Store("Options", Options());
  // Read and enter but no write permission on the key folder; TearDown gives the owner full rights
  // back so the temporary folder can be removed.
  fs::permissions(Key(), fs::perms::owner_read | fs::perms::owner_exec);
  TTestForm Form;
  Form.show();
  Click(Form.OKBtn);
  ASSERT_EQ(Form.Errors.size(), 1u);
  EXPECT_EQ(Form.Errors[0], "Failed to set data for 'Options'");
  EXPECT_TRUE(Form.isVisible());
}

TEST_F(ConfigForm, TheErrorIsAMessageBoxTitledWithTheDialogsCaption) {
  Block("Options");
  // A plain TConfigForm, so the real message box appears instead of the test's recording override.
  TConfigForm Form;
  Form.show();
  QString Title, Text;
  // The zero-delay timer fires from inside the box's own event loop, reads the active modal widget
  // and accepts it; without it the click below would wait for a box nobody closes.
  QTimer::singleShot(0, [&] {
    if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      Title = Box->windowTitle();
      Text = Box->text();
      Box->accept();
    }
  });
  Click(Form.OKBtn);  // returns once the box is closed
  EXPECT_EQ(Title, "Kelto3D Configuration");
  EXPECT_EQ(Text, "Failed to set data for 'Options'");
  EXPECT_TRUE(Form.isVisible());
}

// ---- keyboard ----

TEST_F(ConfigForm, MnemonicsToggleTheirCheckBoxesAndFocusTheLabelledLists) {
  TTestForm Form;
  Activate(Form);
  struct TMnemonic {
    Qt::Key Key;
    QWidget *Focused;
    QCheckBox *Toggled;
  };
  // Alt+F and Alt+O focus and toggle their check boxes; Alt+R and Alt+C reach the combo boxes
  // through their labels' buddies and toggle nothing, hence the null Toggled.
  const TMnemonic Cases[] = {
      {Qt::Key_F, Form.cbFullscreen, Form.cbFullscreen},
      {Qt::Key_O, Form.cbSound, Form.cbSound},
      {Qt::Key_R, Form.cboxResolution, nullptr},
      {Qt::Key_C, Form.cboxColorBits, nullptr},
  };
  for (const TMnemonic &Case : Cases) {
    SCOPED_TRACE(Case.Focused->objectName().toStdString());
    // Recorded before the key, so the wait below can detect the change whichever state the box
    // started in.
    const bool Before = Case.Toggled ? Case.Toggled->isChecked() : false;
    Press(&Form, Case.Key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Case.Focused);
    // A mnemonic clicks its box the way a mouse click looks: pressed first, toggled on release.
    if (Case.Toggled) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return Case.Toggled->isChecked() != Before; }));
    }
  }
  // Alt+F toggles back, and the option follows the box.
  Press(&Form, Qt::Key_F, Qt::AltModifier);
  // Waits for the box to be released, after which the second Alt+F has undone the first.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Form.cbFullscreen->isDown(); }));
  EXPECT_TRUE(Form.cbFullscreen->isChecked());
  Click(Form.OKBtn);
  // Fullscreen back at its default drops out of WinOptions, while the single Alt+O left
  // SoundEnabled false in Options.
  EXPECT_EQ(Stored("WinOptions"), WinOptions());
  EXPECT_EQ(Stored("Options"), Options({Bool("SoundEnabled", false)}));
}

TEST_F(ConfigForm, ASharedMnemonicMovesTheFocusBetweenItsControlsWithoutToggling) {
  // S marks both "Shadows" and "Show frame rate", M both "Model detail" and "Music".
  TTestForm Form;
  Activate(Form);
  Press(&Form, Qt::Key_S, Qt::AltModifier);
  QWidget *First = QApplication::focusWidget();
  Press(&Form, Qt::Key_S, Qt::AltModifier);
  QWidget *Second = QApplication::focusWidget();
  // The first Alt+S may land on either control, so either order is accepted; the test only
  // requires that the second press moves to the other one.
  EXPECT_TRUE((First == Form.cbShadows && Second == Form.cbShowFrameRate) ||
              (First == Form.cbShowFrameRate && Second == Form.cbShadows));
  Press(&Form, Qt::Key_M, Qt::AltModifier);
  First = QApplication::focusWidget();
  Press(&Form, Qt::Key_M, Qt::AltModifier);
  Second = QApplication::focusWidget();
  EXPECT_TRUE((First == Form.cboxModelDetail && Second == Form.cbMusic) ||
              (First == Form.cbMusic && Second == Form.cboxModelDetail));
  // None of the boxes changed state through the shared mnemonics.
  EXPECT_TRUE(Form.cbShadows->isChecked());
  EXPECT_FALSE(Form.cbShowFrameRate->isChecked());
  EXPECT_TRUE(Form.cbMusic->isChecked());
  // Space toggles whichever box has the focus.
  Form.cbMusic->setFocus();
  Press(Form.cbMusic, Qt::Key_Space);
  EXPECT_FALSE(Form.cbMusic->isChecked());
}

TEST_F(ConfigForm, TabVisitsTheButtonsThenEachGroupInOrder) {
  TTestForm Form;
  Activate(Form);
  // The expected walk: the four buttons, then the display, rendering and sound groups, wrapping
  // back to OK after cbMusic; focus starts on OK.
  const QWidget *const Order[] = {Form.OKBtn,          Form.CancelBtn,      Form.ApplyBtn,
                                  Form.ControlsBtn,    Form.cbFullscreen,   Form.cboxResolution,
                                  Form.cboxColorBits,  Form.cbShadows,      Form.cboxTextureFilering,
                                  Form.cbShowFrameRate, Form.cboxModelDetail, Form.cbSound,
                                  Form.cbMusic,        Form.OKBtn};
  EXPECT_EQ(QApplication::focusWidget(), Order[0]);
  for (size_t I = 1; I < std::size(Order); ++I) {
    // Each Tab goes to whichever widget holds the focus, as a real key press would.
    Press(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Order[I]) << "step " << I;
  }
}

TEST_F(ConfigForm, EnterPressesOKFromAnyControlButAnotherButton) {
  struct TEnter {
    const char *Where;
    QWidget *(*Focus)(TConfigForm &);
    bool Saved;
  };
  // Return on a check box or a combo box presses the default button OK; on Cancel it presses
  // Cancel, so nothing is stored and the result is Rejected.
  const TEnter Cases[] = {
      {"check box", [](TConfigForm &F) -> QWidget * { return F.cbMusic; }, true},
      {"list", [](TConfigForm &F) -> QWidget * { return F.cboxModelDetail; }, true},
      {"OK", [](TConfigForm &F) -> QWidget * { return F.OKBtn; }, true},
      {"Cancel", [](TConfigForm &F) -> QWidget * { return F.CancelBtn; }, false},
  };
  for (const TEnter &Case : Cases) {
    SCOPED_TRACE(Case.Where);
    // An empty store per case, so whether Options exists afterwards shows whether OK ran.
    fs::remove_all(Key());
    TTestForm Form;
    Activate(Form);
    QWidget *Focus = Case.Focus(Form);
    Focus->setFocus();
    Press(Focus, Qt::Key_Return);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Stored("Options").has_value(), Case.Saved);
    EXPECT_EQ(Form.result(), Case.Saved ? QDialog::Accepted : QDialog::Rejected);
  }
}

// ---- the window and its layout ----

TEST_F(ConfigForm, WindowIsAFixedSizeDialogWithoutMinimiseOrMaximise) {
  TTestForm Form;
  EXPECT_EQ(Form.windowTitle(), "Kelto3D Configuration");
  EXPECT_EQ(Form.size(), QSize(403, 295));
  EXPECT_EQ(Form.minimumSize(), QSize(403, 295));
  // Equal minimum and maximum sizes fix the window at 403 x 295.
  EXPECT_EQ(Form.maximumSize(), QSize(403, 295));
  EXPECT_FALSE(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(Form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(Form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(Form.OKBtn->isDefault());
  EXPECT_EQ(Form.GroupBox1->title(), " Display options ");
  EXPECT_EQ(Form.GroupBox2->title(), " Rendering options ");
  EXPECT_EQ(Form.GroupBox3->title(), " Sound options");
  const QStringList Texture{"Linear filtering", "Nearest filtering", "Linear mipmap filtering",
                            "Nearest mipmap filtering"};
  for (int I = 0; I < Texture.size(); ++I) EXPECT_EQ(Form.cboxTextureFilering->itemText(I), Texture[I]);
  EXPECT_EQ(Form.cboxTextureFilering->count(), 4);
  // No combo box accepts typing, so typed letters pick existing items, as the resolution test
  // relies on.
  for (QComboBox *List : Form.findChildren<QComboBox *>()) EXPECT_FALSE(List->isEditable());
  // A label's buddy is the widget its mnemonic focuses.
  EXPECT_EQ(Form.lblResolution->buddy(), Form.cboxResolution);
  EXPECT_EQ(Form.lblColorBits->buddy(), Form.cboxColorBits);
  EXPECT_EQ(Form.lblTextureFiltering->buddy(), Form.cboxTextureFilering);
  EXPECT_EQ(Form.lblModelDetail->buddy(), Form.cboxModelDetail);
}

TEST_F(ConfigForm, ControlsSitWhereDrawnAndAreNeverNarrower) {
  TTestForm Form;
  struct TPlace {
    QWidget *Control;
    QWidget *Parent;
    QRect Drawn;
  };
  // Rectangles are in the parent's coordinates; GroupBox4 lies on the first page of ControlsTabs
  // rather than on the form.
  const TPlace Places[] = {
      {Form.OKBtn, &Form, {231, 260, 75, 25}},
      {Form.CancelBtn, &Form, {319, 260, 75, 25}},
      {Form.ApplyBtn, &Form, {143, 260, 75, 25}},
      {Form.GroupBox1, &Form, {208, 8, 185, 153}},
      {Form.cbFullscreen, Form.GroupBox1, {16, 24, 97, 17}},
      {Form.lblResolution, Form.GroupBox1, {20, 56, 53, 13}},
      {Form.cboxResolution, Form.GroupBox1, {16, 72, 145, 21}},
      {Form.lblColorBits, Form.GroupBox1, {19, 108, 46, 13}},
      {Form.cboxColorBits, Form.GroupBox1, {16, 124, 145, 21}},
      {Form.GroupBox2, &Form, {8, 8, 185, 241}},
      {Form.cbShadows, Form.GroupBox2, {16, 24, 97, 17}},
      {Form.lblTextureFiltering, Form.GroupBox2, {16, 56, 75, 13}},
      {Form.cboxTextureFilering, Form.GroupBox2, {16, 72, 145, 21}},
      {Form.cbShowFrameRate, Form.GroupBox2, {16, 104, 153, 17}},
      {Form.lblModelDetail, Form.GroupBox2, {16, 136, 60, 13}},
      {Form.cboxModelDetail, Form.GroupBox2, {16, 152, 145, 21}},
      {Form.GroupBox3, &Form, {208, 168, 185, 81}},
      {Form.cbSound, Form.GroupBox3, {16, 24, 97, 17}},
      {Form.cbMusic, Form.GroupBox3, {16, 48, 97, 17}},
      {Form.ControlsBtn, &Form, {8, 260, 75, 25}},
      {Form.GroupBox4, Form.ControlsTabs->widget(0), {8, 8, 385, 113}},
      {Form.lblMouseSensitivity, Form.GroupBox4, {16, 24, 90, 13}},
      {Form.seMouseSensitivity, Form.GroupBox4, {16, 40, 145, 21}},
      {Form.lblMaxFrameRate, Form.GroupBox4, {16, 72, 78, 13}},
      {Form.seMaxFrameRate, Form.GroupBox4, {16, 88, 145, 21}},
      {Form.cbGamepad, Form.GroupBox4, {208, 24, 97, 17}},
      {Form.cbPauseOnFocusLoss, Form.GroupBox4, {208, 48, 153, 17}},
      {Form.cbVSync, Form.GroupBox4, {208, 72, 97, 17}},
  };
  for (const TPlace &Place : Places) {
    SCOPED_TRACE(Place.Control->objectName().toStdString());
    EXPECT_EQ(Place.Control->parentWidget(), Place.Parent);
    const QRect Actual = Place.Control->geometry();
    EXPECT_EQ(Actual.topLeft(), Place.Drawn.topLeft());
    EXPECT_EQ(Actual.height(), Place.Drawn.height());
    EXPECT_GE(Actual.width(), Place.Drawn.width());
    // right() is left + width - 1, so the last column a control may reach is the parent's width -
    // 1; a control may grow wider than drawn but must not pass that.
    EXPECT_LE(Actual.right(), Place.Parent->width() - 1) << "sticks out of its parent";
  }
}

TEST_F(ConfigForm, NoCaptionOrListItemIsCutOffInTheDialogsFont) {
  TTestForm Form;
  Form.show();
  for (QLabel *Label : Form.findChildren<QLabel *>()) {
    SCOPED_TRACE(Label->text().toStdString());
    // The & marking a mnemonic is not drawn, so it is removed before measuring.
    EXPECT_GE(Label->width(), Label->fontMetrics().horizontalAdvance(QString(Label->text()).remove('&')));
  }
  for (QAbstractButton *Button : Form.findChildren<QAbstractButton *>()) {
    SCOPED_TRACE(Button->text().toStdString());
    // The box or frame is part of the size hint; the hint never exceeds what is shown.
    if (qobject_cast<QCheckBox *>(Button)) {
      EXPECT_GE(Button->width(), Button->sizeHint().width());
    } else {
      // Push buttons get 8 pixels beyond their text for the frame; check boxes are measured by
      // their size hint, which already includes the box.
      EXPECT_GE(Button->width() - 8, Button->fontMetrics().horizontalAdvance(Button->text()));
    }
  }
  for (QComboBox *List : Form.findChildren<QComboBox *>()) {
    QStyleOptionComboBox Option;
    Option.initFrom(List);
    Option.frame = true;
    // Measures against the style's edit field, the part of the box beside the drop-down arrow,
    // with 2 pixels to spare.
    const QRect Field = List->style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, List);
    for (int I = 0; I < List->count(); ++I) {
      SCOPED_TRACE(List->itemText(I).toStdString());
      EXPECT_GE(Field.width() - 2, List->fontMetrics().horizontalAdvance(List->itemText(I)));
    }
  }
  for (QGroupBox *Group : Form.findChildren<QGroupBox *>()) {
    QStyleOptionGroupBox Option;
    Option.initFrom(Group);
    Option.text = Group->title();
    Option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    // The title's label rectangle, as the style places it, must end inside the group's width.
    const QRect Label = Group->style()->subControlRect(QStyle::CC_GroupBox, &Option, QStyle::SC_GroupBoxLabel, Group);
    EXPECT_LE(Label.right(), Group->width() - 1) << Group->title().toStdString();
  }
}

// ---- the Controls group ----

std::string Text(const TBytes &Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

TEST_F(ConfigForm, TheControlsLiveInASecondWindowOpenedBesideTheButtons) {
  TTestForm Form;
  Activate(Form);
  for (QWidget *Own : Form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (Own != Form.ControlsWindow) {
      // Every direct child except the Controls window ends no lower than OK, so nothing of the
      // main dialog lies below its button row.
      EXPECT_LE(Own->geometry().bottom(), Form.OKBtn->geometry().bottom()) << Own->objectName().toStdString();
    }
  EXPECT_EQ(Form.ControlsBtn->geometry().top(), Form.OKBtn->geometry().top());
  // The Controls window stays hidden until ControlsBtn is clicked.
  EXPECT_FALSE(Form.ControlsWindow->isVisible());
  Click(Form.ControlsBtn);
  EXPECT_TRUE(Form.ControlsWindow->isVisible());
  // How its changes are kept, in view beside its only button.
  EXPECT_TRUE(Form.lblSavedBy->isVisible());
  EXPECT_EQ(Form.lblSavedBy->text(), "Saved by OK or Apply in the main window.");
  EXPECT_EQ(Form.lblSavedBy->geometry().top(), Form.CloseControlsBtn->geometry().top());
  EXPECT_LT(Form.lblSavedBy->geometry().right(), Form.CloseControlsBtn->geometry().left());
  // Two pages: Controls, then Keys.
  ASSERT_EQ(Form.ControlsTabs->count(), 2);
  EXPECT_EQ(Form.ControlsTabs->tabText(0), "Controls");
  EXPECT_EQ(Form.ControlsTabs->tabText(1), "Keys");
  EXPECT_EQ(Form.GroupBox4->title(), " Controls ");
  EXPECT_EQ(Form.lblMouseSensitivity->buddy(), Form.seMouseSensitivity);
  EXPECT_EQ(Form.lblMaxFrameRate->buddy(), Form.seMaxFrameRate);
  Click(Form.CloseControlsBtn);
  EXPECT_FALSE(Form.ControlsWindow->isVisible());
  // Closing the Controls window leaves the main dialog open.
  EXPECT_TRUE(Form.isVisible());
}

TEST_F(ConfigForm, ControlsShowTheirDefaultsAndTheStoredFile) {
  {
    TTestForm Form;
    EXPECT_DOUBLE_EQ(Form.seMouseSensitivity->value(), 1.0);
    EXPECT_EQ(Form.seMaxFrameRate->value(), 0);
    // 0 is shown as the special text Unlimited rather than as a number.
    EXPECT_EQ(Form.seMaxFrameRate->text(), "Unlimited");
    EXPECT_TRUE(Form.cbGamepad->isChecked());
    EXPECT_TRUE(Form.cbPauseOnFocusLoss->isChecked());
    EXPECT_FALSE(Form.cbVSync->isChecked());
  }
  // Controls.ini is a text file of Name=value lines, unlike the binary streams.
  EXPECT_FALSE(Stored("Controls.ini")) << "opening writes nothing";
  // x is not a boolean, so only that line falls back to its default, ticked, while every other
  // line applies.
  const std::string File = "MouseSensitivity=0.5\nGamepad=false\nMaxFrameRate=144\nVSync=true\nPauseOnFocusLoss=x\n";
  Store("Controls.ini", TBytes(File.begin(), File.end()));
  TTestForm Form;
  EXPECT_DOUBLE_EQ(Form.seMouseSensitivity->value(), 0.5);
  EXPECT_EQ(Form.seMaxFrameRate->value(), 144);
  EXPECT_FALSE(Form.cbGamepad->isChecked());
  EXPECT_TRUE(Form.cbPauseOnFocusLoss->isChecked()) << "a damaged line shows the default";
  EXPECT_TRUE(Form.cbVSync->isChecked());
}

TEST_F(ConfigForm, ControlsAreStoredByOKAndNotByCancel) {
  {
    TTestForm Form;
    Activate(Form);
    Click(Form.ControlsBtn);
    Form.seMaxFrameRate->setValue(60);
    Click(Form.cbVSync);
    Click(Form.CancelBtn);
  }
  // Cancel writes no Controls.ini, even after the Controls window was used.
  EXPECT_FALSE(Stored("Controls.ini"));
  {
    TTestForm Form;
    Activate(Form);
    Click(Form.ControlsBtn);
    Form.seMaxFrameRate->setValue(60);
    Form.seMouseSensitivity->setValue(2.25);
    Click(Form.cbVSync);
    Click(Form.cbGamepad);
    Click(Form.cbPauseOnFocusLoss);
    Click(Form.OKBtn);
    EXPECT_TRUE(Form.Errors.empty());
  }
  const auto Saved = Stored("Controls.ini");
  ASSERT_TRUE(Saved);
  // Each expected line is searched with a newline on both sides, so it must be a whole line with
  // another line before it; the order of the lines is not checked.
  for (const char *Line : {"\nMouseSensitivity=2.25\n", "\nGamepad=false\n", "\nPauseOnFocusLoss=false\n",
                           "\nMaxFrameRate=60\n", "\nVSync=true\n"})
    EXPECT_NE(Text(*Saved).find(Line), std::string::npos) << Line << " in\n" << Text(*Saved);
  // Writing Controls.ini does not replace writing the option streams.
  EXPECT_TRUE(Stored("Options")) << "the option values are written as before";
}

TEST_F(ConfigForm, AStoredSensitivityFinerThanTheBoxShowsSurvivesOK) {
  // 0.125 is finer than the spin box shows; OK with the box untouched must write the stored value
  // back, not what the box shows.
  const std::string File = "MouseSensitivity=0.125\n";
  Store("Controls.ini", TBytes(File.begin(), File.end()));
  TTestForm Form;
  Activate(Form);
  Click(Form.OKBtn);
  EXPECT_NE(Text(*Stored("Controls.ini")).find("\nMouseSensitivity=0.125\n"), std::string::npos);
}

TEST_F(ConfigForm, AControlsFileThatCannotBeWrittenShowsTheErrorAndKeepsTheDialogOpen) {
  Block("Controls.ini");
  TTestForm Form;
  Activate(Form);
  Click(Form.OKBtn);
  ASSERT_EQ(Form.Errors.size(), 1u);
  EXPECT_EQ(Form.Errors[0], "Failed to set data for 'Controls.ini'");
  EXPECT_TRUE(Form.isVisible());
  // Options is written before Controls.ini, so its failure leaves Options stored.
  EXPECT_TRUE(Stored("Options")) << "the values before it were written";
}

// ---- the Keys page ----

QTreeWidgetItem *Row(TConfigForm &Form, const char *Action) {
  // The binding row whose first column is exactly Action; nullptr when there is none, which the
  // test asserts against before using a row.
  const auto Found = Form.lvBindings->findItems(QString::fromLatin1(Action), Qt::MatchExactly, 0);
  return Found.isEmpty() ? nullptr : Found[0];
}

TEST_F(ConfigForm, TheKeysPageRebindsAKeyRefusesAConflictAndOKSavesIt) {
  const std::string File = "SteerRight=Nowhere\n";
  // A line naming an unknown key: it must be refused and listed, and the action keeps its default
  // keys.
  Store("Controls.ini", TBytes(File.begin(), File.end()));
  {
    TTestForm Form;
    Activate(Form);
    Click(Form.ControlsBtn);
    // Page 1 is Keys.
    Form.ControlsTabs->setCurrentIndex(1);
    EXPECT_EQ(Form.lblKeyStatus->text(), "1 line of Controls.ini is refused, listed below.");
    ASSERT_EQ(Form.lbRefusals->count(), 1);
    EXPECT_EQ(Form.lbRefusals->item(0)->text(), "SteerRight=Nowhere refused: no key is called \"Nowhere\"");
    ASSERT_NE(Row(Form, "SteerLeft"), nullptr);
    EXPECT_EQ(Row(Form, "SteerLeft")->text(1), "Left");
    EXPECT_EQ(Row(Form, "SteerRight")->text(1), "Right") << "a refused line keeps the default";
    EXPECT_EQ(Row(Form, "Pause")->text(1), "P, Pause");
    // Column 1 lists an action's keys joined by ", ", column 2 its controller button.
    EXPECT_EQ(Row(Form, "Pause")->text(2), "start");

    // Choose the action, press the key.
    Form.lvBindings->setCurrentItem(Row(Form, "SteerLeft"));
    Click(Form.BindKeyBtn);
    // BindKeyBtn arms the catcher; the next key pressed on it replaces the action's keys and
    // disarms it.
    EXPECT_TRUE(Form.KeyCatcher->Armed());
    Press(Form.KeyCatcher, Qt::Key_A);
    EXPECT_FALSE(Form.KeyCatcher->Armed());
    EXPECT_EQ(Row(Form, "SteerLeft")->text(1), "A");
    // A was CameraForward's only key, so giving it to SteerLeft leaves CameraForward with none.
    EXPECT_EQ(Row(Form, "CameraForward")->text(1), "(none)");
    EXPECT_EQ(Form.lblKeyStatus->text(), "A now belongs to SteerLeft; CameraForward no longer has it.");

    // A key another action live at the same time holds is refused.
    Form.lvBindings->setCurrentItem(Row(Form, "Continue"));
    Click(Form.BindKeyBtn);
    Press(Form.KeyCatcher, Qt::Key_A);
    EXPECT_EQ(Form.lblKeyStatus->text(), "Not bound to Continue: A is already bound to SteerLeft.");
    // The refused bind leaves Continue's keys as they were.
    EXPECT_EQ(Row(Form, "Continue")->text(1), "Space, Mouse Left");

    // Another key added, a controller button chosen, one action back to its defaults.
    Form.lvBindings->setCurrentItem(Row(Form, "Console"));
    // AddKeyBtn adds the caught key to the action's keys instead of replacing them.
    Click(Form.AddKeyBtn);
    Press(Form.KeyCatcher, Qt::Key_F1);
    EXPECT_EQ(Row(Form, "Console")->text(1), "C, F1");
    Form.cboxPadButton->setCurrentIndex(Form.cboxPadButton->findText("y"));
    Click(Form.BindPadBtn);
    EXPECT_EQ(Row(Form, "Console")->text(2), "y");
    Form.lvBindings->setCurrentItem(Row(Form, "CameraForward"));
    Click(Form.DefaultKeysBtn);
    // CameraForward's default A is held by SteerLeft, so resetting CameraForward does not take it
    // back.
    EXPECT_EQ(Row(Form, "CameraForward")->text(1), "(none)") << "A stays with SteerLeft";
    Click(Form.CloseControlsBtn);
    Click(Form.OKBtn);
    EXPECT_TRUE(Form.Errors.empty());
  }
  const std::string Saved = Text(*Stored("Controls.ini"));
  // The changed actions are written as consecutive lines in this order, with the controller button
  // under its own Pad name.
  EXPECT_NE(Saved.find("\nSteerLeft=A\nConsole=C, F1\nPadConsole=y\n"), std::string::npos) << Saved;
  // The refused SteerRight line is dropped from the saved file.
  EXPECT_EQ(Saved.find("SteerRight"), std::string::npos) << "the refused line is not written back";
  TTestForm Again;
  EXPECT_EQ(Row(Again, "SteerLeft")->text(1), "A");
  EXPECT_TRUE(Again.lblKeyStatus->text().isEmpty());
  EXPECT_EQ(Again.lbRefusals->count(), 0);
  // Read back, the saved file raises no refusals, and the refusal list is hidden when empty.
  EXPECT_TRUE(Again.lbRefusals->isHidden());
}

// Every refused line of a file written by hand is shown, in a list that scrolls; OK keeps the
// player's comments and the lines the game does not know, and leaves out the refused ones.
TEST_F(ConfigForm, TheKeysPageListsEveryRefusedLineAndOKKeepsThePlayersOwnLines) {
  // Lines starting with # or ; are comments; Pause=C would take Console's only key; an empty value
  // names no key; Theme is a name the game does not bind.
  const std::string File =
      "# my set-up\n"
      "SteerLeft=Nowhere\n"
      "Pause=C\n"
      "Continue=Space, Qwerty\n"
      "SteerUp=\n"
      "PadPause=nosuch\n"
      "Theme=dark\n"
      "; keep this\n"
      "SteerDown=S\n";
  Store("Controls.ini", TBytes(File.begin(), File.end()));
  {
    TTestForm Form;
    Activate(Form);
    Click(Form.ControlsBtn);
    Form.ControlsTabs->setCurrentIndex(1);
    const QStringList Expected = {
        "SteerLeft=Nowhere refused: no key is called \"Nowhere\"",
        "Pause=C refused: C is the only key left to Console, which must always have one; give Console another key "
        "first",
        "Continue=Space, Qwerty refused: no key is called \"Qwerty\"",
        "SteerUp= refused: it names no key",
        "PadPause=nosuch refused: no controller button is called \"nosuch\""};
    QStringList Shown;
    for (int I = 0; I < Form.lbRefusals->count(); ++I) Shown << Form.lbRefusals->item(I)->text();
    EXPECT_EQ(Shown, Expected);
    EXPECT_TRUE(Form.lbRefusals->isVisible());
    EXPECT_TRUE(Form.lblRefusals->isVisible());
    EXPECT_EQ(Form.lblKeyStatus->text(), "5 lines of Controls.ini are refused, listed below.");
    // All of them can be seen: inside the page, scrolling where they do not fit.
    EXPECT_LE(Form.lbRefusals->geometry().bottom(), Form.lbRefusals->parentWidget()->height() - 1);
    EXPECT_GE(Form.lbRefusals->height(), 3 * Form.lbRefusals->fontMetrics().height());
    Click(Form.OKBtn);
    EXPECT_TRUE(Form.Errors.empty());
  }
  const std::string Saved = Text(*Stored("Controls.ini"));
  EXPECT_NE(Saved.find("\n# my set-up\n"), std::string::npos) << Saved;
  // The kept lines stay in their original order and adjacent, with the refused lines removed from
  // among them.
  EXPECT_NE(Saved.find("\nTheme=dark\n; keep this\nSteerDown=S\n"), std::string::npos) << Saved;
  for (const char *Gone : {"Nowhere", "Pause=C", "Qwerty", "SteerUp", "nosuch"})
    EXPECT_EQ(Saved.find(Gone), std::string::npos) << Gone << " in\n" << Saved;
}

// MenuBack, Pause, Screenshot and Console never lose their last key in the dialog: the key is
// refused at once, with the reason, and the action keeps its keys.
TEST_F(ConfigForm, TheKeysPageNeverTakesTheLastKeyOfAnAlwaysLiveAction) {
  struct TCase {
    const char *Action;
    Qt::Key Key;
    const char *Status;
    const char *Keeps;  // the action that keeps its key
    const char *Its;
  };
  // Each key is, by default, the only one of an always-live action: C of Console, Escape of
  // MenuBack, F12 of Screenshot.
  const TCase Cases[] = {
      {"Pause", Qt::Key_C,
       "Not bound to Pause: C is the only key left to Console, which must always have one; give Console another key "
       "first.",
       "Console", "C"},
      {"SteerRight", Qt::Key_Escape,
       "Not bound to SteerRight: Escape is the only key left to MenuBack, which must always have one; give MenuBack "
       "another key first.",
       "MenuBack", "Escape"},
      {"Console", Qt::Key_F12,
       "Not bound to Console: F12 is the only key left to Screenshot, which must always have one; give Screenshot "
       "another key first.",
       "Screenshot", "F12"},
  };
  TTestForm Form;
  Activate(Form);
  Click(Form.ControlsBtn);
  Form.ControlsTabs->setCurrentIndex(1);
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Action);
    // Kept so the refused action's keys can be checked as unchanged by the attempt.
    const QString Before = Row(Form, Case.Action)->text(1);
    Form.lvBindings->setCurrentItem(Row(Form, Case.Action));
    Click(Form.BindKeyBtn);
    Press(Form.KeyCatcher, Case.Key);
    EXPECT_EQ(Form.lblKeyStatus->text(), Case.Status);
    EXPECT_EQ(Row(Form, Case.Action)->text(1), Before);
    EXPECT_EQ(Row(Form, Case.Keeps)->text(1), Case.Its);
  }
  // Given another key first, Console lets C go.
  Form.lvBindings->setCurrentItem(Row(Form, "Console"));
  Click(Form.BindKeyBtn);
  // BindKeyBtn replaces Console's C with F5, so C is free for Pause.
  Press(Form.KeyCatcher, Qt::Key_F5);
  Form.lvBindings->setCurrentItem(Row(Form, "Pause"));
  Click(Form.BindKeyBtn);
  Press(Form.KeyCatcher, Qt::Key_C);
  EXPECT_EQ(Form.lblKeyStatus->text(), "C bound to Pause.");
  // Binding replaces Pause's keys, so it now has C alone.
  EXPECT_EQ(Row(Form, "Pause")->text(1), "C");
  // Console's default back would leave it without a key: refused, with the reason.
  Form.lvBindings->setCurrentItem(Row(Form, "Console"));
  Click(Form.DefaultKeysBtn);
  EXPECT_EQ(Form.lblKeyStatus->text(),
            "Not back to its default: C, the default of Console, is bound to Pause; Console keeps what it has.");
  // Console still has F5.
  EXPECT_EQ(Row(Form, "Console")->text(1), "F5");
}

// ---- the display's own sizes and the display settings ----

// The dialog made while the display offers Sizes (largest first).
class TDisplaySizes {
 public:
  // Swaps the static DisplaySizes source for one returning Sizes and restores the previous source
  // on destruction, so only forms built while this object lives see these sizes.
  explicit TDisplaySizes(std::vector<TDisplaySize> Sizes) : FSaved(TConfigForm::DisplaySizes) {
    TConfigForm::DisplaySizes = [Sizes] { return Sizes; };
  }
  ~TDisplaySizes() { TConfigForm::DisplaySizes = FSaved; }

 private:
  std::function<std::vector<TDisplaySize>()> FSaved;
};

std::string StoredText(const std::optional<TBytes> &Bytes) {
  // A missing value becomes "(none)", so a failed search prints something readable.
  return Bytes ? std::string(Bytes->begin(), Bytes->end()) : std::string("(none)");
}

TEST_F(ConfigForm, ResolutionsListTheThreeSizesThenDesktopThenTheDisplaysOthers) {
  const TDisplaySizes Display({{2560, 1440}, {1920, 1080}, {1024, 768}, {800, 600}, {640, 480}});
  TTestForm Form;
  QStringList Items;
  for (int I = 0; I < Form.cboxResolution->count(); ++I) Items << Form.cboxResolution->itemText(I);
  // The three fixed sizes come first and are not repeated after Desktop: the display's 1024x768,
  // 800x600 and 640x480 are left out, leaving 2560x1440 and 1920x1080 in the order given.
  EXPECT_EQ(Items.join(','), "640x480,800x600,1024x768,Desktop,2560x1440,1920x1080");
  EXPECT_EQ(Form.cboxResolution->currentText(), "640x480");
}

TEST_F(ConfigForm, DesktopAndTheDisplaysSizesAreStoredAndShownAgain) {
  const TDisplaySizes Display({{1920, 1080}, {1024, 768}});
  struct TCase {
    const char *Item;
    const char *Typed;
    TBytes ExpectedWinOptions;
    bool Desktop;
  };
  // Typing D selects Desktop; 1 alone would stop at 1024x768, so 19 is needed to reach 1920x1080.
  // Desktop leaves WinOptions at its defaults and is kept only in Display.ini.
  const TCase Cases[] = {
      {"Desktop", "D", WinOptions(), true},  // the stored size stays as it was
      {"1920x1080", "19", WinOptions({Int("Width", 1920), Int("Height", 1080)}), false},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Item);
    fs::remove_all(Key());
    {
      TTestForm Form;
      Form.show();
      // Typed, as a user picks an item of a closed list by its first letters.
      QTest::keyClicks(Form.cboxResolution, QString::fromLatin1(Case.Typed));
      EXPECT_EQ(Form.cboxResolution->currentText(), Case.Item);
      Click(Form.OKBtn);
      EXPECT_TRUE(Form.Errors.empty());
    }
    EXPECT_EQ(Stored("WinOptions"), Case.ExpectedWinOptions);
    const std::string Display = StoredText(Stored("Display.ini"));
    EXPECT_NE(Display.find(Case.Desktop ? "\nDesktopResolution=true\n" : "\nDesktopResolution=false\n"),
              std::string::npos)
        << Display;
    TTestForm Again;
    // A fresh form must show the same item again, so Desktop is read back from Display.ini.
    EXPECT_EQ(Again.cboxResolution->currentText(), Case.Item);
  }
  // Back from Desktop to a size of the table.
  TTestForm Form;
  Form.show();
  // The store still holds the last case's values; Home picks 640x480, the default, so Width and
  // Height drop out of WinOptions.
  Press(Form.cboxResolution, Qt::Key_Home);
  Click(Form.OKBtn);
  EXPECT_NE(StoredText(Stored("Display.ini")).find("\nDesktopResolution=false\n"), std::string::npos);
  EXPECT_EQ(Stored("WinOptions"), WinOptions());
}

// Desktop and the display's sizes that are not 4:3 always take the screen's proportions: the
// box shows it ticked and greyed, and the stored setting stays as it was.
TEST_F(ConfigForm, SizesThatKeepTheScreensProportionsShowTheBoxTickedAndGreyed) {
  const TDisplaySizes Display({{1920, 1080}, {1600, 1200}, {1024, 768}});
  TTestForm Form;
  Form.show();
  struct TCase {
    const char *Item;
    bool Implied;
  };
  // 1920x1080 is not 4:3 (1920/1080 is about 1.78 against 1.33), while 1600x1200 and 800x600 are,
  // so only Desktop and 1920x1080 tick and grey the box.
  for (const TCase &Case : {TCase{"Desktop", true}, TCase{"1920x1080", true}, TCase{"1600x1200", false},
                            TCase{"800x600", false}}) {
    SCOPED_TRACE(Case.Item);
    const int Index = Form.cboxResolution->findText(Case.Item);
    ASSERT_GE(Index, 0);
    Form.cboxResolution->setCurrentIndex(Index);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it itself.
    emit Form.cboxResolution->activated(Index);  // as a user's choice
    EXPECT_EQ(Form.cbWindowProportions->isEnabled(), !Case.Implied);
    EXPECT_EQ(Form.cbWindowProportions->isChecked(), Case.Implied);
  }
  EXPECT_FALSE(Form.lblProportions->text().isEmpty());
  Click(Form.OKBtn);
  // The greyed tick is only shown: the stored WindowProportions stays false, its default.
  EXPECT_NE(StoredText(Stored("Display.ini")).find("\nWindowProportions=false\n"), std::string::npos);
}

TEST_F(ConfigForm, TheDisplaySettingsAreCheckBoxesOfTheControlsPage) {
  {
    TTestForm Form;
    // Both display settings start unticked.
    EXPECT_FALSE(Form.cbWindowProportions->isChecked());
    EXPECT_FALSE(Form.cbExclusiveFullscreen->isChecked());
    Form.show();
    Click(Form.ControlsBtn);
    Click(Form.cbWindowProportions);
    Click(Form.cbExclusiveFullscreen);
    Click(Form.CloseControlsBtn);
    Click(Form.OKBtn);
    EXPECT_TRUE(Form.Errors.empty());
  }
  const std::string Display = StoredText(Stored("Display.ini"));
  EXPECT_NE(Display.find("\nWindowProportions=true\n"), std::string::npos) << Display;
  EXPECT_NE(Display.find("\nExclusiveFullscreen=true\n"), std::string::npos) << Display;
  EXPECT_EQ(Stored("WinOptions"), WinOptions()) << "the stored display mode is untouched";
  TTestForm Again;
  EXPECT_TRUE(Again.cbWindowProportions->isChecked());
  // A fresh form reads both ticks back from Display.ini.
  EXPECT_TRUE(Again.cbExclusiveFullscreen->isChecked());
}

}  // namespace

int main(int argc, char **argv) {
  // No display needed: the dialog is driven offscreen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The QApplication exists before any test builds a widget and before gtest reads its flags; both
  // take argc by reference and may remove the options they recognise.
  QApplication Application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
