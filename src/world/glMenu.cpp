/*
 * Keeps a tree of menu entries plus a pointer to the level on screen. Items own their children
 * through unique_ptr and copy the menu pointer from their parent when constructed, so the root's
 * Menu must be set before any entry is added under it. The keyboard calls on TglMenu move the
 * visible level's ItemIndex, Click on an entry with children makes that entry the visible level,
 * Back climbs through Parent, and Draw lists the visible level's captions.
 */
#include "world/glMenu.h"

#include <algorithm>

#include <cmath>

#include "platform/GL.h"
#include "world/glFont.h"

TglMenuItem::TglMenuItem(TglMenuItem *AParent) : Parent(AParent) {
  if (AParent != nullptr) Menu = AParent->Menu;
}

TglMenuItem &TglMenuItem::Add(const std::string &ACaption, TNotifyEvent AOnClick) {
  return Insert(Count(), ACaption, std::move(AOnClick));
}

TglMenuItem &TglMenuItem::Insert(int Index, const std::string &ACaption, TNotifyEvent AOnClick) {
  Index = std::clamp(Index, 0, Count());
  auto Item = std::make_unique<TglMenuItem>(this);
  Item->Caption = ACaption;
  Item->OnClick = std::move(AOnClick);
  TglMenuItem &Added = *Item;
  Items.insert(Items.begin() + Index, std::move(Item));
  // Shifts only when an entry already existed: in [a,b,c] with b selected (1), inserting at 1
  // moves b to 2 and ItemIndex follows it; the first entry of an empty level stays selected at 0.
  if (Count() > 1 && Index <= ItemIndex) ++ItemIndex;
  return Added;
}

void TglMenuItem::Remove(int Index) {
  if (Index < 0 || Index >= Count()) return;
  Items.erase(Items.begin() + Index);
  if (Index < ItemIndex) --ItemIndex;
  ItemIndex = std::clamp(ItemIndex, 0, std::max(0, Count() - 1));
}

void TglMenuItem::Click() {
  if (OnClick) {
    OnClick(*this);
  } else if (Count() > 0) {
    if (Menu != nullptr) Menu->Current = this;
    ItemIndex = 0;
  }
}

void TglMenuItem::GetCaption(std::string &S) {
  S = Caption;
  if (OnGetCaption) OnGetCaption(*this, S);
}

TglMenu::TglMenu() : Root(std::make_unique<TglMenuItem>(nullptr)) {
  Root->Menu = this;
  Current = Root.get();
}

void TglMenu::SelectPrevious() {
  TglMenuItem &C = *Current;
  if (C.Count() == 0) return;
  // Adding Count() keeps the left operand non-negative, because % of a negative value stays
  // negative: from 0 of 3 entries it gives 2.
  C.ItemIndex = (C.Count() + C.ItemIndex - 1) % C.Count();
}

void TglMenu::SelectNext() {
  TglMenuItem &C = *Current;
  if (C.Count() == 0) return;
  C.ItemIndex = (C.ItemIndex + 1) % C.Count();
}

void TglMenu::ChooseSelected() {
  TglMenuItem &C = *Current;
  if (C.ItemIndex < 0 || C.ItemIndex >= C.Count()) return;
  C.Item(C.ItemIndex).Click();
}

bool TglMenu::Back() {
  if (Current->Parent == nullptr) return false;
  Current = Current->Parent;
  return true;
}

void TglMenu::Draw(TglFont &Font, float Fade, float Phase) {
  glLoadIdentity();
  glTranslatef(-0.41f, 0.31f, -1);
  glScalef(0.05f, 0.05f, 1);
  TglMenuItem &C = *Current;
  for (int i = 0; i < C.Count(); ++i) {
    if (i == C.ItemIndex)
      glColor4f(2, 2, 2, ((std::cos(Phase) + 1) * 0.15f + 0.7f) * Fade);  // clamped to white
    else
      glColor4f(1.0f, 0.9f, 1.0f, 0.6f * Fade);
    std::string Text;
    C.Item(i).GetCaption(Text);
    float Width, Height;
    Font.DrawText(Text, 1, 0, 0, 0, Width, Height);
    glTranslatef(0, -Height - 0.3f, 0);
  }
}
