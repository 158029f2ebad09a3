/*
 * Keeps a newest-first list of aging messages and a list of keyed status lines. AddMessage fills
 * the first list, SetStatus the second, and Update ages and drops messages.
 */
#include "world/OutputMessages.h"

#include "platform/Component.h"

void TOutputMessages::AddMessage(const std::string &Text) {
  if (OnAdd) OnAdd(Text);
  FMessages.insert(FMessages.begin(), TMessageEntry{Text, 4.0f});
  if (Capacity > 0 && static_cast<int>(FMessages.size()) > Capacity) FMessages.resize(Capacity);
}

void TOutputMessages::SetStatus(const std::string &Key, const std::string &Text) {
  for (size_t i = 0; i < FStatusKeys.size(); ++i) {
    if (SameText(FStatusKeys[i], Key)) {
      FStatusTexts[i] = Text;
      return;
    }
  }
  FStatusKeys.push_back(Key);
  FStatusTexts.push_back(Text);
}

void TOutputMessages::Update(float Elapsed) {
  // Walks backwards from the oldest message, so erasing index i does not shift the indices still
  // to be visited.
  for (int i = MessageCount() - 1; i >= 0; --i) {
    const float Rest = FMessages[i].Life - Elapsed;
    if (Rest > 0)
      FMessages[i].Life = Rest;
    else
      FMessages.erase(FMessages.begin() + i);
  }
}
