// The player's feedback list: transient messages that live a while and fade out, and a
// few keyed status lines (such as the frame rate) that stay until replaced.
//
// A message starts with a life of 4.0 that the game ages by 0.0005 per millisecond of game
// time (8000 ms); it is removed by the update that brings its life to 0 or below. A text
// may hold several lines separated by CR LF. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TOutputMessages {
 public:
  TOutputMessages() = default;
  virtual ~TOutputMessages() = default;

  // Inserts Text as the newest message (index 0); then, unless Capacity is 0, drops the
  // oldest ones until at most Capacity remain.
  void AddMessage(const std::string &Text);
  // Replaces the text of the status line whose key matches (letter case ignored), or
  // appends a new status line.
  void SetStatus(const std::string &Key, const std::string &Text);
  // Ages every message by Elapsed life units and drops those whose life runs out.
  void Update(float Elapsed);

  int MessageCount() const { return static_cast<int>(FMessages.size()); }
  // Index 0 is the newest; valid indices are 0 .. MessageCount() - 1.
  const std::string &GetMessage(int Index) const { return FMessages.at(Index).Text; }
  float GetMessageLife(int Index) const { return FMessages.at(Index).Life; }
  int StatusCount() const { return static_cast<int>(FStatusTexts.size()); }
  const std::string &GetStatus(int Index) const { return FStatusTexts.at(Index); }

  int Capacity = 0;  // most messages kept; 0 = no limit
  // Called with every text AddMessage inserts, before any is dropped; unset by default.
  std::function<void(const std::string &Text)> OnAdd;

 private:
  struct TMessageEntry {
    std::string Text;
    float Life;
  };
  std::vector<TMessageEntry> FMessages;   // newest first
  std::vector<std::string> FStatusTexts;  // in order of first use
  std::vector<std::string> FStatusKeys;   // parallel to FStatusTexts
};
