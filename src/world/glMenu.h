// The in-game menu: a tree of text entries drawn with the bitmap font and driven by the
// keyboard. An entry either runs an action (OnClick) or opens a sub-level of entries.
// The menu does not know whether it is shown; the game system keeps that flag.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TglMenu;
class TglFont;

class TglMenuItem {
 public:
  using TNotifyEvent = std::function<void(TglMenuItem &Sender)>;
  using TGetCaptionEvent = std::function<void(TglMenuItem &Sender, std::string &Caption)>;

  // A detached item that names AParent as its parent and joins the parent's menu; Add is
  // the way to create an entry that its parent owns and lists.
  explicit TglMenuItem(TglMenuItem *AParent);
  virtual ~TglMenuItem() = default;
  TglMenuItem(const TglMenuItem &) = delete;
  TglMenuItem &operator=(const TglMenuItem &) = delete;

  // Appends a new child entry, owned by this item, and returns it.
  TglMenuItem &Add(const std::string &ACaption, TNotifyEvent AOnClick = nullptr);

  // Inserts a new child entry at Index (0 .. Count()), owned by this item, and returns it;
  // the selection stays on the entry it was on.
  TglMenuItem &Insert(int Index, const std::string &ACaption, TNotifyEvent AOnClick = nullptr);
  // Frees the child entry at Index (nothing for an index out of range); the selection stays
  // on the entry it was on, or on the next one when that entry goes.
  void Remove(int Index);

  // Runs OnClick when assigned; otherwise an item with children becomes the menu's
  // visible level with its first child selected; otherwise nothing.
  void Click();
  // The caption, possibly replaced by OnGetCaption.
  void GetCaption(std::string &S);

  int Count() const { return static_cast<int>(Items.size()); }
  TglMenuItem &Item(int Index) const { return *Items.at(Index); }

  std::string Caption;
  TNotifyEvent OnClick;
  TglMenuItem *Parent = nullptr;  // not owned; nullptr for a menu's root
  std::vector<std::unique_ptr<TglMenuItem>> Items;
  int ItemIndex = 0;       // selected child; the keyboard keeps it within 0 .. Count() - 1
  TglMenu *Menu = nullptr;  // not owned
  TGetCaptionEvent OnGetCaption;
};

class TglMenu {
 public:
  TglMenu();
  virtual ~TglMenu() = default;
  TglMenu(const TglMenu &) = delete;
  TglMenu &operator=(const TglMenu &) = delete;

  // Keyboard: cursor up / down move the visible level's selection with wrap-around;
  // nothing happens on a level without entries.
  void SelectPrevious();
  void SelectNext();
  // Enter: clicks the selected entry of the visible level (nothing on an empty level).
  void ChooseSelected();
  // Escape: one level up; false when already at the top (the caller hides the menu).
  bool Back();

  // Draws the visible level from the upper left, left-aligned; the selected entry is white
  // and pulses with Phase (radians). Fade multiplies every entry's opacity.
  void Draw(TglFont &Font, float Fade, float Phase);

  std::unique_ptr<TglMenuItem> Root;  // invisible; its Items are the top level
  TglMenuItem *Current = nullptr;     // the level on screen; not owned
};
