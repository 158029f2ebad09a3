// Message list ageing, capacity and status keys; menu selection, levels and ownership.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/OutputMessages.h"
#include "world/glMenu.h"

namespace {

TEST(OutputMessages, CapacityKeepsTheNewest) {
  struct Case {
    int Capacity;
    int Added;
    int Kept;
  };
  // Capacity 0 means no limit, so all 25 stay; otherwise the oldest are dropped, e.g. capacity 20
  // with 25 added keeps m24 down to m5.
  for (const Case &C : {Case{20, 25, 20}, Case{0, 25, 25}, Case{1, 3, 1}, Case{20, 20, 20}}) {
    TOutputMessages M;
    M.Capacity = C.Capacity;
    for (int i = 0; i < C.Added; ++i) M.AddMessage("m" + std::to_string(i));
    ASSERT_EQ(M.MessageCount(), C.Kept) << "capacity " << C.Capacity;
    // Index 0 is the newest message, so index i holds message number Added-1-i.
    for (int i = 0; i < C.Kept; ++i) EXPECT_EQ(M.GetMessage(i), "m" + std::to_string(C.Added - 1 - i));
  }
}

TEST(OutputMessages, LifeRunsOutAtZero) {
  TOutputMessages M;
  M.AddMessage("first");
  // A new message starts with 4 units of life.
  EXPECT_FLOAT_EQ(M.GetMessageLife(0), 4.0f);
  M.Update(3.5f);
  ASSERT_EQ(M.MessageCount(), 1);
  EXPECT_FLOAT_EQ(M.GetMessageLife(0), 0.5f);
  M.AddMessage("second");
  // The first message had 0.5 left and the second a fresh 4.0, so one step of 0.5 takes the first
  // to exactly 0 and the second to 3.5.
  M.Update(0.5f);  // the older one reaches 0 exactly and goes; the newer one stays
  ASSERT_EQ(M.MessageCount(), 1);
  EXPECT_EQ(M.GetMessage(0), "second");
  EXPECT_FLOAT_EQ(M.GetMessageLife(0), 3.5f);
  M.Update(0);  // no game time passed: nothing ages
  EXPECT_EQ(M.MessageCount(), 1);
  M.Update(100);
  EXPECT_EQ(M.MessageCount(), 0);
}

TEST(OutputMessages, StatusKeysIgnoreLetterCase) {
  TOutputMessages M;
  M.SetStatus("FrameRate", "FPS: 60.00");
  M.SetStatus("Other", "x");
  // Only the letter case differs from "FrameRate", so this replaces that entry's text in its first
  // place instead of adding a third entry.
  M.SetStatus("framerate", "FPS: 30.00");
  ASSERT_EQ(M.StatusCount(), 2);
  EXPECT_EQ(M.GetStatus(0), "FPS: 30.00");
  EXPECT_EQ(M.GetStatus(1), "x");
}

struct MenuFixture : ::testing::Test {
  TglMenu Menu;
  std::vector<std::string> Clicked;
  // Each root item's action records its own caption, so Clicked shows which items ran and in what
  // order.
  void SetUp() override {
    for (const char *Name : {"NEW GAME", "CREDITS", "QUIT"})
      Menu.Root->Add(Name, [this](TglMenuItem &Sender) { Clicked.push_back(Sender.Caption); });
  }
};

TEST_F(MenuFixture, SelectionWrapsAtBothEnds) {
  struct Step {
    bool Down;
    int Expected;
  };
  // up from the first wraps to the third, down from the third wraps to the first
  for (const Step &S : {Step{false, 2}, Step{true, 0}, Step{true, 1}, Step{true, 2}, Step{true, 0}, Step{false, 2}}) {
    if (S.Down)
      Menu.SelectNext();
    else
      Menu.SelectPrevious();
    EXPECT_EQ(Menu.Current->ItemIndex, S.Expected);
  }
}

TEST_F(MenuFixture, EnterRunsTheSelectedAction) {
  // From index 0, two SelectNext calls reach CREDITS and then QUIT, choosing each on the way.
  Menu.SelectNext();
  Menu.ChooseSelected();
  Menu.SelectNext();
  Menu.ChooseSelected();
  EXPECT_EQ(Clicked, (std::vector<std::string>{"CREDITS", "QUIT"}));
  EXPECT_EQ(Menu.Current, Menu.Root.get());
  EXPECT_FALSE(Menu.Back()) << "the top level has no parent: the caller hides the menu";
}

TEST(Menu, SubLevelOpensAndClosesKeepingSelections) {
  TglMenu Menu;
  Menu.Root->Add("A");
  TglMenuItem &Options = Menu.Root->Add("OPTIONS");
  Options.Add("X");
  Options.Add("Y");
  EXPECT_EQ(Options.Menu, &Menu);
  EXPECT_EQ(Options.Parent, Menu.Root.get());

  Menu.SelectNext();  // OPTIONS
  // This index is reset to 0 when the level opens, as the next check shows.
  Options.ItemIndex = 1;
  Menu.ChooseSelected();  // no OnClick, two children: becomes the visible level
  EXPECT_EQ(Menu.Current, &Options);
  EXPECT_EQ(Options.ItemIndex, 0);
  // From index 0 of a two-item level, moving up wraps to index 1.
  Menu.SelectPrevious();
  EXPECT_EQ(Options.ItemIndex, 1);
  EXPECT_TRUE(Menu.Back());
  EXPECT_EQ(Menu.Current, Menu.Root.get());
  EXPECT_EQ(Menu.Root->ItemIndex, 1) << "the parent level keeps its selection";

  Menu.SelectPrevious();  // "A": neither action nor children
  Menu.ChooseSelected();
  EXPECT_EQ(Menu.Current, Menu.Root.get());
}

TEST(Menu, EmptyLevelIgnoresKeysAndCaptionHookReplacesText) {
  TglMenu Menu;
  Menu.SelectNext();
  Menu.SelectPrevious();
  Menu.ChooseSelected();
  // With no items, moving and choosing leave the index at 0 and call nothing.
  EXPECT_EQ(Menu.Root->ItemIndex, 0);

  TglMenuItem &Item = Menu.Root->Add("LEVEL");
  std::string S;
  Item.GetCaption(S);
  EXPECT_EQ(S, "LEVEL");
  Item.OnGetCaption = [](TglMenuItem &, std::string &Caption) { Caption += " 3"; };
  // S already holds "LEVEL" from the first call, yet the result is "LEVEL 3", so GetCaption resets
  // the text to the caption before running the hook.
  Item.GetCaption(S);
  EXPECT_EQ(S, "LEVEL 3");
}

// Freeing the menu frees every item of every level.
TEST(Menu, FreesTheWholeTree) {
  int Destroyed = 0;
  {
    TglMenu Menu;
    TglMenuItem &A = Menu.Root->Add("A");
    A.Add("A1").Add("A11");
    Menu.Root->Add("B");
    // Every item reports its destruction through a caption hook holding a guard object.
    struct TGuard {
      int *Counter;
      ~TGuard() { ++*Counter; }
    };
    std::vector<TglMenuItem *> All{&A, &A.Item(0), &A.Item(0).Item(0), &Menu.Root->Item(1)};
    for (TglMenuItem *Item : All) {
      // Each hook holds the only reference to its guard, so the counter rises exactly when that
      // item, and with it its hook, is destroyed.
      std::shared_ptr<TGuard> Guard(new TGuard{&Destroyed});
      Item->OnGetCaption = [Guard](TglMenuItem &, std::string &) {};
    }
    EXPECT_EQ(Destroyed, 0);
  }
  // Four items carry guards (the root item has none), so 4 shows every item on every level was
  // destroyed with the menu.
  EXPECT_EQ(Destroyed, 4);
}

}  // namespace
