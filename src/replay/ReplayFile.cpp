/*
 * Turns a replay into bytes and back. The header holds the magic, the file format, the frame
 * encoding, the game's version text, the simulation version, the recording time, the seed and the
 * starting settings; the records follow, each with a tag byte, up to an 'E'; the frame count, the
 * checksum and a CRC-32 of everything before it close the file. DecodeReplay reads through
 * TReader, which throws EReplayError for truncated or damaged input, checks the versions before
 * any field whose layout they govern, and validates settings, frame lengths, steering speeds and
 * the trailer.
 */
#include "replay/ReplayFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr char Magic[8] = {'K', 'E', 'L', 'T', 'O', 'R', 'P', 'L'};
// The version text is cut to this length when written, so it fits its one length byte; a longer
// length is damage when read.
constexpr size_t MaxVersionLength = 32;
// A score no game holds: far beyond any deuce played (the progress file stops at the same).
constexpr int32_t MaxReplayScore = 1000000;

template <class TValue>
bool SameBits(const TValue &A, const TValue &B) {
  // Compares floats by their bytes: a NaN equals itself, while 0.0 and -0.0 differ, which == would
  // not give.
  return std::memcmp(&A, &B, sizeof(TValue)) == 0;
}

// A version text as it may be shown: printable ASCII as it is, any other byte as \xNN.
std::string Shown(const std::string &Text) {
  if (Text.empty()) return "(no version)";
  std::string Out;
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    // The backslash is escaped too, so Shown(Text) == Text holds only for text that has no byte to
    // escape, and Printable relies on that.
    if (Byte >= 0x20 && Byte < 0x7F && Byte != '\\') {
      Out += C;
    } else {
      static const char Hex[] = "0123456789abcdef";
      // Byte 0x07 becomes "\x07": the high nibble, then the low one.
      Out += {'\\', 'x', Hex[Byte >> 4], Hex[Byte & 15]};
    }
  }
  return Out;
}

bool Printable(const std::string &Text) { return !Text.empty() && Shown(Text) == Text; }

// A level or a match is decided at five points or more with a lead of two, and the score goes
// back to 0-0 in the same frame: between frames no side holds such a lead.
bool DecidedScore(int32_t Wins, int32_t Losses) {
  // 6-4 and 4-6 are decided, 5-4 is not.
  return (Wins >= 5 && Wins - Losses >= 2) || (Losses >= 5 && Losses - Wins >= 2);
}

// The first setting the game cannot hold between two frames, or nullptr. The console takes
// any finite number for its Singles (TimeFactor 0 freezes the world, a negative EnergyLoss
// keeps the sparks alive: both can be recorded), never a NaN or an infinity.
const char *ImpossibleSetting(const TWorldSettings &S) {
  const std::pair<const char *, float> Singles[] = {
      {"TimeFactor", S.TimeFactor},
      {"FadeTime", S.FadeTime},
      {"EnergyLoss", S.EnergyLoss},
      {"ParticleMeanVelocity", S.ParticleMeanVelocity},
      {"ParticleVelocityStdDev", S.ParticleVelocityStdDev},
      {"EnergyMean", S.EnergyMean},
      {"EnergyStdDev", S.EnergyStdDev},
      {"ErrorSpreadA", S.ErrorSpreadA},
      {"ErrorSpreadB", S.ErrorSpreadB},
  };
  for (const auto &[Name, Value] : Singles)
    if (!std::isfinite(Value)) return Name;
  // The spreads are those of a level, 0.6 and 0.4 * 0.8^(Level - 1): never negative.
  if (S.ErrorSpreadA < 0) return "ErrorSpreadA";
  if (S.ErrorSpreadB < 0) return "ErrorSpreadB";
  if (S.Level < 1 || S.Level > 99) return "Level";
  if (S.NewParticles > MaxReplayNewParticles) return "NewParticles";
  // A score is refused when it is negative, beyond MaxReplayScore or already decided, since the
  // game resets a decided score within the frame.
  if (S.Wins < 0 || S.Losses < 0 || S.Wins > MaxReplayScore || S.Losses > MaxReplayScore ||
      DecidedScore(S.Wins, S.Losses))
    return "the score";
  return nullptr;
}

// Why this game cannot play a replay of these versions (the first that differs), or "".
std::string VersionRefusal(uint16_t Format, uint8_t InputVersion, const std::string &Recorder, bool RecorderRead,
                           uint32_t Simulation, const std::string &Ours) {
  // Checks go in order (format, frame encoding, recorder, simulation), and only the first mismatch
  // is reported.
  const std::string This = "; this Kelto3D " + Ours;
  if (Format != ReplayFormatVersion) {
    // Under another format the recorder text may have been misread, so it is named only when it
    // was read, differs from ours and is printable as it stands.
    const bool ShowRecorder = RecorderRead && Recorder != Ours && Printable(Recorder);
    return "a replay in format " + std::to_string(Format) +
           (ShowRecorder ? " (recorded by Kelto3D " + Recorder + ")" : "") + This + " reads format " +
           std::to_string(ReplayFormatVersion);
  }
  if (InputVersion != FrameInputVersion)
    return "a replay whose frames are in encoding " + std::to_string(InputVersion) + This + " reads encoding " +
           std::to_string(FrameInputVersion);
  // Shown escapes the recorder text because it may hold any byte.
  if (Recorder != Ours) return "a replay of Kelto3D " + Shown(Recorder) + This + " plays only its own replays";
  if (Simulation != ReplaySimulationVersion)
    return "a replay of simulation version " + std::to_string(Simulation) + This + " simulates version " +
           std::to_string(ReplaySimulationVersion) + " and cannot play it";
  return "";
}

void AppendUint16(std::vector<uint8_t> &Out, uint16_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

void AppendUint64(std::vector<uint8_t> &Out, uint64_t Value) {
  AppendUint32(Out, static_cast<uint32_t>(Value));
  AppendUint32(Out, static_cast<uint32_t>(Value >> 32));
}

void AppendInt32(std::vector<uint8_t> &Out, int32_t Value) { AppendUint32(Out, static_cast<uint32_t>(Value)); }

// The field order and widths must match TReader::Settings exactly; AutoMoveCamera takes one byte,
// 0 or 1.
void AppendSettings(std::vector<uint8_t> &Out, const TWorldSettings &S) {
  AppendFloat(Out, S.TimeFactor);
  AppendInt32(Out, S.Level);
  AppendFloat(Out, S.ErrorSpreadA);
  AppendFloat(Out, S.ErrorSpreadB);
  AppendInt32(Out, S.Wins);
  AppendInt32(Out, S.Losses);
  Out.push_back(S.AutoMoveCamera ? 1 : 0);
  AppendFloat(Out, S.FadeTime);
  AppendFloat(Out, S.EnergyLoss);
  AppendInt32(Out, S.NewParticles);
  AppendFloat(Out, S.ParticleMeanVelocity);
  AppendFloat(Out, S.ParticleVelocityStdDev);
  AppendFloat(Out, S.EnergyMean);
  AppendFloat(Out, S.EnergyStdDev);
}

// Reads the replay's bytes front to back; running out is "truncated", nonsense "damaged".
class TReader {
 public:
  TReader(const uint8_t *Data, size_t Size) : FData(Data), FSize(Size) {}

  size_t Offset() const { return FOffset; }
  bool AtEnd() const { return FOffset == FSize; }
  uint8_t Byte() {
    Need(1);
    return FData[FOffset++];
  }
  uint16_t Uint16() {
    Need(2);
    const uint16_t Value = static_cast<uint16_t>(FData[FOffset] | (FData[FOffset + 1] << 8));
    FOffset += 2;
    return Value;
  }
  uint32_t Uint32() {
    uint32_t Value = 0;
    if (!ReadUint32(FData, FSize, FOffset, Value)) Truncated();
    return Value;
  }
  uint64_t Uint64() {
    // Low is read in its own statement because the order in which the operands of | are evaluated
    // is unspecified.
    const uint64_t Low = Uint32();
    return Low | (static_cast<uint64_t>(Uint32()) << 32);
  }
  int32_t Int32() { return static_cast<int32_t>(Uint32()); }
  float Float() { return std::bit_cast<float>(Uint32()); }
  std::string Text(size_t Length) {
    Need(Length);
    std::string Value(reinterpret_cast<const char *>(FData + FOffset), Length);
    FOffset += Length;
    return Value;
  }
  TWorldSettings Settings() {
    TWorldSettings S;
    S.TimeFactor = Float();
    S.Level = Int32();
    S.ErrorSpreadA = Float();
    S.ErrorSpreadB = Float();
    S.Wins = Int32();
    S.Losses = Int32();
    const uint8_t Auto = Byte();
    // Only 0 and 1 are written for this byte, so any other value is damage.
    if (Auto > 1) Damaged("a setting holds an impossible value");
    S.AutoMoveCamera = Auto == 1;
    S.FadeTime = Float();
    S.EnergyLoss = Float();
    S.NewParticles = Int32();
    S.ParticleMeanVelocity = Float();
    S.ParticleVelocityStdDev = Float();
    S.EnergyMean = Float();
    S.EnergyStdDev = Float();
    // Validation runs only after every field has been read, so a short file is reported as
    // truncated before any setting is judged.
    if (const char *Name = ImpossibleSetting(S))
      Damaged(std::string("a setting holds an impossible value (") + Name + ")");
    return S;
  }
  TFrameInput Input() {
    TFrameInput Input;
    if (ReadFrameInput(FData, FSize, FOffset, Input)) {
      // Written as !(a && b) so that a NaN, for which every comparison is false, is rejected too.
      if (!(Input.DeltaTime >= 0 && Input.DeltaTime <= MaxReplayFrameLength)) Damaged("a frame of impossible length");
      for (const TPaddleSteering &P : Input.Paddles)
        if (P.Steered && !(std::isfinite(P.VelocityX) && std::isfinite(P.VelocityY)))
          Damaged("a frame steers at an impossible speed");
      return Input;
    }
    // Either the bytes ended or the flags hold a bit no version has.
    if (FOffset < FSize && (FData[FOffset] & ~0x0fu) != 0) Damaged("a frame holds unknown flags");
    Truncated();
  }

  [[noreturn]] static void Truncated() { throw EReplayError("the replay is truncated"); }
  [[noreturn]] static void Damaged(const std::string &What) { throw EReplayError("the replay is damaged: " + What); }

 private:
  void Need(size_t Count) {
    // FOffset > FSize is tested first so the subtraction cannot wrap around.
    if (FOffset > FSize || FSize - FOffset < Count) Truncated();
  }
  const uint8_t *FData;
  size_t FSize;
  size_t FOffset = 0;
};

}  // namespace

// Floats compare by their bits (SameBits), integers and the flag by value.
bool TWorldSettings::SameAs(const TWorldSettings &Other) const {
  return SameBits(TimeFactor, Other.TimeFactor) && Level == Other.Level &&
         SameBits(ErrorSpreadA, Other.ErrorSpreadA) && SameBits(ErrorSpreadB, Other.ErrorSpreadB) && Wins == Other.Wins &&
         Losses == Other.Losses && AutoMoveCamera == Other.AutoMoveCamera && SameBits(FadeTime, Other.FadeTime) &&
         SameBits(EnergyLoss, Other.EnergyLoss) && NewParticles == Other.NewParticles &&
         SameBits(ParticleMeanVelocity, Other.ParticleMeanVelocity) &&
         SameBits(ParticleVelocityStdDev, Other.ParticleVelocityStdDev) && SameBits(EnergyMean, Other.EnergyMean) &&
         SameBits(EnergyStdDev, Other.EnergyStdDev);
}

uint32_t Crc32(const uint8_t *Data, size_t Size) {
  uint32_t Crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < Size; ++i) {
    Crc ^= Data[i];
    // 0u - (Crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only then, without a branch.
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
  }
  return ~Crc;
}

std::vector<uint8_t> EncodeReplay(const TReplay &Replay) {
  std::vector<uint8_t> Out(Magic, Magic + sizeof Magic);
  AppendUint16(Out, ReplayFormatVersion);
  Out.push_back(FrameInputVersion);
  // Only the first MaxVersionLength bytes are stored; the decoded GameVersion is that prefix.
  const std::string Version = Replay.GameVersion.substr(0, MaxVersionLength);
  Out.push_back(static_cast<uint8_t>(Version.size()));
  Out.insert(Out.end(), Version.begin(), Version.end());
  AppendUint32(Out, ReplaySimulationVersion);
  AppendUint64(Out, Replay.RecordedAt);
  AppendUint32(Out, Replay.Seed);
  AppendSettings(Out, Replay.Settings);
  for (const TReplayRecord &Record : Replay.Records) {
    // The tag byte is the Kind's numeric value, which DecodeReplay casts back from the tag.
    Out.push_back(static_cast<uint8_t>(Record.Kind));
    switch (Record.Kind) {
      case TReplayRecord::TKind::Frame:
        AppendFrameInput(Record.Input, Out);
        break;
      case TReplayRecord::TKind::Settings:
        AppendSettings(Out, Record.Settings);
        break;
    }
  }
  Out.push_back('E');
  AppendUint32(Out, Replay.FrameCount);
  AppendUint64(Out, Replay.Checksum);
  // The CRC covers every byte before it, trailer included.
  AppendUint32(Out, Crc32(Out.data(), Out.size()));
  return Out;
}

TReplay DecodeReplay(const uint8_t *Data, size_t Size, const std::string &GameVersion) {
  // The size limit is checked before anything else is read.
  if (Size > MaxReplayBytes) throw EReplayError("the file is too large to be a replay");
  // Only as many magic bytes as the file has are compared, so a short file that starts with the
  // magic is reported as truncated rather than as foreign.
  const size_t Compared = Size < sizeof Magic ? Size : sizeof Magic;
  if (Size == 0 || std::memcmp(Data, Magic, Compared) != 0) throw EReplayError("not a Kelto3D replay");
  TReader In(Data, Size);
  In.Text(sizeof Magic);
  // The versions come before anything whose layout they govern.
  const uint16_t Format = In.Uint16();
  const uint8_t InputVersion = In.Byte();
  TReplay Replay;
  uint32_t Simulation = 0;
  bool VersionsRead = false;
  // If the version text or simulation number cannot be read under a foreign format, the format
  // number alone is enough for the refusal; under our own format the read error is thrown as it
  // is.
  try {
    const size_t Length = In.Byte();
    if (Length > MaxVersionLength) TReader::Damaged("the game's version is too long");
    Replay.GameVersion = In.Text(Length);
    Simulation = In.Uint32();
    VersionsRead = true;
  } catch (const EReplayError &) {
    // Another format may lay out what follows otherwise: its number alone says enough.
    if (Format == ReplayFormatVersion) throw;
  }
  const std::string Refusal =
      VersionRefusal(Format, InputVersion, Replay.GameVersion, VersionsRead, Simulation, GameVersion);
  if (!Refusal.empty()) throw EReplayError(Refusal);
  Replay.RecordedAt = In.Uint64();
  Replay.Seed = In.Uint32();
  Replay.Settings = In.Settings();
  // Records are read until the 'E' tag; running out of bytes first throws "truncated" from Byte.
  for (;;) {
    const uint8_t Tag = In.Byte();
    if (Tag == 'E') break;
    TReplayRecord Record;
    Record.Kind = static_cast<TReplayRecord::TKind>(Tag);
    switch (Record.Kind) {
      case TReplayRecord::TKind::Frame:
        Record.Input = In.Input();
        // Frames are counted while they are read, so a flood of frames is stopped before it is
        // stored; this count is also checked against the trailer.
        if (++Replay.FrameCount > MaxReplayFrames) TReader::Damaged("more frames than a point may have");
        break;
      case TReplayRecord::TKind::Settings:
        Record.Settings = In.Settings();
        break;
      default:
        // Damaged never returns, so an unknown record is never stored.
        TReader::Damaged("unknown record");
    }
    Replay.Records.push_back(Record);
  }
  const uint32_t Frames = In.Uint32();
  Replay.Checksum = In.Uint64();
  // Covered marks the byte offset just before the CRC, matching what EncodeReplay fed to Crc32.
  const size_t Covered = In.Offset();
  const uint32_t Crc = In.Uint32();
  // Trailing bytes are reported before a CRC mismatch, and the CRC before the frame count.
  if (!In.AtEnd()) TReader::Damaged("bytes after its end");
  if (Crc != Crc32(Data, Covered)) TReader::Damaged("its check sum does not match");
  if (Frames != Replay.FrameCount) TReader::Damaged("its frame count does not match");
  return Replay;
}
