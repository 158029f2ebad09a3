/*
 * Splits settings text into classified lines, parses single settings and Boolean words, and merges
 * a freshly written file into the one read. ForEachIniSetting serves loading. MergeIniText splits
 * the old text, the fresh text and the comment set, then rebuilds the old line order with the
 * fresh setting lines in their places. It appends the fresh settings still missing together with
 * their comments, puts Fresh's opening comment first, and finally collapses blank lines.
 */
#include "options/IniText.h"

#include "platform/Component.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

std::string_view Trim(std::string_view Text) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; };
  while (!Text.empty() && Blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && Blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

enum class TLineKind { Blank, Comment, Setting, Other };

struct TIniLine {
  std::string Text;  // as written, without its line end
  TLineKind Kind = TLineKind::Other;
  std::string Key;     // a setting's key, trimmed
  // Only ASCII A to Z are lowered, so keys match without regard to letter case only for ASCII
  // letters.
  std::string Folded;  // the key in lower case: the setting's identity
};

std::vector<TIniLine> SplitIniLines(std::string_view Text) {
  std::vector<TIniLine> Lines;
  while (!Text.empty()) {
    // A last line without '\n' is still taken, and a final '\n' adds no empty line: "a\nb\n" gives
    // "a" and "b".
    const size_t End = Text.find('\n');
    std::string_view Raw = Text.substr(0, End);
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    // Every carriage return before the line end goes: written back with one, a line must
    // read the same again.
    while (!Raw.empty() && Raw.back() == '\r') Raw.remove_suffix(1);
    TIniLine Line;
    Line.Text = std::string(Raw);
    const std::string_view Trimmed = Trim(Raw);
    const size_t Equals = Trimmed.find('=');
    // The order matters: a comment line holding '=' stays a comment, and "=x" is a Setting with an
    // empty key.
    if (Trimmed.empty()) {
      Line.Kind = TLineKind::Blank;
    } else if (Trimmed.front() == '#' || Trimmed.front() == ';') {
      Line.Kind = TLineKind::Comment;
    } else if (Equals != std::string_view::npos) {
      Line.Kind = TLineKind::Setting;
      Line.Key = std::string(Trim(Trimmed.substr(0, Equals)));
      Line.Folded = Line.Key;
      std::transform(Line.Folded.begin(), Line.Folded.end(), Line.Folded.begin(),
                     [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; });
    }
    Lines.push_back(std::move(Line));
  }
  return Lines;
}

}  // namespace

std::string MergeIniText(std::string_view Original, std::string_view Fresh,
                         const std::function<bool(std::string_view Key)> &Owns, std::string_view OurComments) {
  const std::vector<TIniLine> Old = SplitIniLines(Original);
  // An empty original gives an empty list and also lands here.
  if (std::all_of(Old.begin(), Old.end(), [](const TIniLine &L) { return L.Kind == TLineKind::Blank; }))
    return std::string(Fresh);
  const std::vector<TIniLine> New = SplitIniLines(Fresh);
  std::set<std::string> FreshComments, Ours;
  for (const TIniLine &L : New)
    if (L.Kind == TLineKind::Comment) FreshComments.insert(L.Text);
  for (const TIniLine &L : SplitIniLines(OurComments))
    if (L.Kind == TLineKind::Comment) Ours.insert(L.Text);
  // Ours is the fresh comments plus OurComments' comments; a comment found in neither is the
  // player's own.
  Ours.insert(FreshComments.begin(), FreshComments.end());
  const auto FreshLine = [&](const std::string &Folded) -> const TIniLine * {
    for (const TIniLine &L : New)
      if (L.Kind == TLineKind::Setting && L.Folded == Folded) return &L;
    return nullptr;
  };

  std::vector<std::string> Out;
  std::set<std::string> Written;
  for (const TIniLine &L : Old) {
    switch (L.Kind) {
      case TLineKind::Blank: Out.emplace_back(); break;
      case TLineKind::Comment:
        // Example: the bindings heading in Original but absent from Fresh is ours and no longer
        // fresh, so it is dropped.
        if (Ours.count(L.Text) == 0 || FreshComments.count(L.Text) != 0) Out.push_back(L.Text);
        break;
      case TLineKind::Setting:
        if (const TIniLine *Line = FreshLine(L.Folded)) {
          // Written records the key, so only its first line in Original takes the fresh text and
          // later duplicates vanish.
          if (Written.insert(L.Folded).second) Out.push_back(Line->Text);
        } else if (!Owns(L.Key)) {
          Out.push_back(L.Text);
        }
        break;
      case TLineKind::Other: Out.push_back(L.Text); break;
    }
  }
  const auto Holds = [&](const std::string &Text) { return std::find(Out.begin(), Out.end(), Text) != Out.end(); };

  // Fresh's opening comment, then its settings not written yet with the comments before them.
  size_t Opening = 0;
  while (Opening < New.size() && New[Opening].Kind == TLineKind::Comment) ++Opening;
  // Leading comment lines count as the opening only when a blank line follows them; otherwise
  // there is no head. Example: two comments, then a blank gives Opening 2.
  if (Opening == New.size() || New[Opening].Kind != TLineKind::Blank) Opening = 0;
  std::vector<std::string> Head;
  for (size_t I = 0; I < Opening; ++I)
    if (!Holds(New[I].Text)) Head.push_back(New[I].Text);
  std::vector<const TIniLine *> Preamble;
  // Preamble collects the blanks and comments since the previous setting. A setting not yet
  // written brings them along, except comments Out already holds; blanks always pass and are
  // collapsed later. The preamble is cleared after every setting, written or not.
  for (size_t I = Opening; I < New.size(); ++I) {
    const TIniLine &L = New[I];
    if (L.Kind != TLineKind::Setting) {
      Preamble.push_back(&L);
      continue;
    }
    if (Written.insert(L.Folded).second) {
      for (const TIniLine *Before : Preamble)
        if (Before->Kind == TLineKind::Blank || !Holds(Before->Text)) Out.push_back(Before->Text);
      Out.push_back(L.Text);
    }
    Preamble.clear();
  }
  if (!Head.empty()) {
    // A blank line separates the head from the rest.
    Head.emplace_back();
    Out.insert(Out.begin(), Head.begin(), Head.end());
  }

  std::string Text;
  // Starting as true drops leading blanks; a line of only blanks is written as an empty line.
  bool Blank = true;  // no blank line at the start, none after another
  for (const std::string &Line : Out) {
    const bool ThisBlank = Trim(Line).empty();
    if (ThisBlank && Blank) continue;
    Blank = ThisBlank;
    Text += ThisBlank ? std::string() : Line;
    Text += '\n';
  }
  while (Text.size() >= 2 && Text[Text.size() - 1] == '\n' && Text[Text.size() - 2] == '\n') Text.pop_back();
  if (Text == "\n") Text.clear();
  return Text;
}

void ForEachIniSetting(std::string_view Text,
                       const std::function<void(std::string_view Key, std::string_view Value)> &Setting) {
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    std::string_view Line = Text.substr(0, End);
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    Line = Trim(Line);
    // Lines are classified as in SplitIniLines. The value is everything after the first '=': "a =
    // b=c" gives key "a" and value "b=c".
    if (Line.empty() || Line.front() == '#' || Line.front() == ';') continue;
    const size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos) continue;
    Setting(Trim(Line.substr(0, Equals)), Trim(Line.substr(Equals + 1)));
  }
}

std::optional<bool> ParseIniBoolean(std::string_view Text) {
  // Empty text matches neither list and gives nothing.
  for (const char *Word : {"true", "yes", "on", "1"})
    if (SameText(Text, Word)) return true;
  for (const char *Word : {"false", "no", "off", "0"})
    if (SameText(Text, Word)) return false;
  return std::nullopt;
}

const char *IniBooleanText(bool Value) { return Value ? "true" : "false"; }
