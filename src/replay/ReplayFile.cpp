#include "replay/ReplayFile.h"

#include <bit>
#include <cstring>

namespace {

constexpr char Magic[8] = {'K', 'E', 'L', 'T', 'O', 'R', 'P', 'L'};
constexpr size_t MaxVersionLength = 32;

template <class TValue>
bool SameBits(const TValue &A, const TValue &B) {
  return std::memcmp(&A, &B, sizeof(TValue)) == 0;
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
    if (Auto > 1) Damaged("a setting holds an impossible value");
    S.AutoMoveCamera = Auto == 1;
    S.FadeTime = Float();
    S.EnergyLoss = Float();
    S.NewParticles = Int32();
    S.ParticleMeanVelocity = Float();
    S.ParticleVelocityStdDev = Float();
    S.EnergyMean = Float();
    S.EnergyStdDev = Float();
    if (S.Level < 1 || S.Level > 99 || S.Wins < 0 || S.Losses < 0 || S.NewParticles > MaxReplayNewParticles)
      Damaged("a setting holds an impossible value");
    return S;
  }
  TFrameInput Input() {
    TFrameInput Input;
    if (ReadFrameInput(FData, FSize, FOffset, Input)) {
      if (!(Input.DeltaTime >= 0 && Input.DeltaTime <= MaxReplayFrameLength)) Damaged("a frame of impossible length");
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
    if (FOffset > FSize || FSize - FOffset < Count) Truncated();
  }
  const uint8_t *FData;
  size_t FSize;
  size_t FOffset = 0;
};

}  // namespace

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
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
  }
  return ~Crc;
}

std::vector<uint8_t> EncodeReplay(const TReplay &Replay) {
  std::vector<uint8_t> Out(Magic, Magic + sizeof Magic);
  AppendUint16(Out, ReplayFormatVersion);
  Out.push_back(FrameInputVersion);
  const std::string Version = Replay.GameVersion.substr(0, MaxVersionLength);
  Out.push_back(static_cast<uint8_t>(Version.size()));
  Out.insert(Out.end(), Version.begin(), Version.end());
  AppendUint32(Out, ReplaySimulationVersion);
  AppendUint64(Out, Replay.RecordedAt);
  AppendUint32(Out, Replay.Seed);
  AppendSettings(Out, Replay.Settings);
  for (const TReplayRecord &Record : Replay.Records) {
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
  AppendUint32(Out, Crc32(Out.data(), Out.size()));
  return Out;
}

TReplay DecodeReplay(const uint8_t *Data, size_t Size, const std::string &GameVersion) {
  if (Size > MaxReplayBytes) throw EReplayError("the file is too large to be a replay");
  const size_t Compared = Size < sizeof Magic ? Size : sizeof Magic;
  if (Size == 0 || std::memcmp(Data, Magic, Compared) != 0) throw EReplayError("not a Kelto3D replay");
  TReader In(Data, Size);
  In.Text(sizeof Magic);
  // The versions come before anything whose layout they govern.
  const uint16_t Format = In.Uint16();
  const uint8_t InputVersion = In.Byte();
  const size_t Length = In.Byte();
  if (Length > MaxVersionLength) TReader::Damaged("the game's version is too long");
  TReplay Replay;
  Replay.GameVersion = In.Text(Length);
  const uint32_t Simulation = In.Uint32();
  if (Format != ReplayFormatVersion || InputVersion != FrameInputVersion || Simulation != ReplaySimulationVersion ||
      Replay.GameVersion != GameVersion)
    throw EReplayError("a replay of Kelto3D " + Replay.GameVersion + " (format " + std::to_string(Format) +
                       "); this Kelto3D " + GameVersion + " cannot play it");
  Replay.RecordedAt = In.Uint64();
  Replay.Seed = In.Uint32();
  Replay.Settings = In.Settings();
  for (;;) {
    const uint8_t Tag = In.Byte();
    if (Tag == 'E') break;
    TReplayRecord Record;
    Record.Kind = static_cast<TReplayRecord::TKind>(Tag);
    switch (Record.Kind) {
      case TReplayRecord::TKind::Frame:
        Record.Input = In.Input();
        if (++Replay.FrameCount > MaxReplayFrames) TReader::Damaged("more frames than a point may have");
        break;
      case TReplayRecord::TKind::Settings:
        Record.Settings = In.Settings();
        break;
      default:
        TReader::Damaged("unknown record");
    }
    Replay.Records.push_back(Record);
  }
  const uint32_t Frames = In.Uint32();
  Replay.Checksum = In.Uint64();
  const size_t Covered = In.Offset();
  const uint32_t Crc = In.Uint32();
  if (!In.AtEnd()) TReader::Damaged("bytes after its end");
  if (Crc != Crc32(Data, Covered)) TReader::Damaged("its check sum does not match");
  if (Frames != Replay.FrameCount) TReader::Damaged("its frame count does not match");
  return Replay;
}
