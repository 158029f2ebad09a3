// One MP3 file streamed through one sound buffer.
//
// TXAudioFile decodes an MP3 file (libmpg123 in feed mode) into a ring of eight segments of
// one decoded frame each and keeps the ring seven segments ahead of the play cursor. It is
// created, fed, stopped and freed on the audio player thread only, which waits on
// NextSegmentEvent() and calls FillNextSegment each time it fires. TXAudioFileList is the
// background music: when one file ends it goes on with a random file of the player's music
// list in the same buffer, and its playback frequency can be changed.
//
// Every file must decode to 44100 Hz, 16-bit stereo: the decoded bytes go into the ring as
// they are. Errors raise Exception; the player thread catches them and ends.
#pragma once

#include <mpg123.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Audio.h"
#include "platform/Events.h"

class TXAudioPlayer;

constexpr int SegmentSize = 4608;  // bytes: 1152 stereo 16-bit frames, one MPEG frame, 26.1 ms
constexpr int SegmentCount = 8;    // the ring holds 36864 bytes, about 209 ms
constexpr int InputBlockSize = 4096;  // compressed bytes read from the file at a time

// Raises "Invalid return value: %d" for a decoder result other than MPG123_OK.
void XACheck(int Result);
// Raises "DirectSoundError: %s" with the result's text for any result other than DS_OK.
void DSCheck(TAudioResult Result);
// The text of an audio result ("Unrecognized Error" for unknown ones).
const char *DSErrorText(TAudioResult Result);

class TXAudioFile {
 public:
  // Opens FileName (empty: no file; backslashes are path separators) and creates the
  // decoder and the buffer; AutoPlay starts playing at once. "Cannot open file %s" when the
  // file cannot be opened.
  TXAudioFile(TXAudioPlayer &Player, const std::string &FileName, bool AutoPlay);
  TXAudioFile(const TXAudioFile &) = delete;
  TXAudioFile &operator=(const TXAudioFile &) = delete;
  // Frees the buffer (which silences it), the decoder, the events and the file.
  virtual ~TXAudioFile();

  // Prefills seven segments and starts the ring from its start; nothing when playing.
  void Play();
  void Stop();
  // Playback frequency = Factor x 44100 Hz rounded half to even, limited to 100 .. 100000 Hz
  // (NaN gives 100). Only while playing; the value is not kept for a later Play.
  void SetPitch(float Factor);
  // Fills segment FNextSegment; false when the sound has finished (the cursor has left the
  // segment in which the input ended). Player thread, when NextSegmentEvent() fires.
  virtual bool FillNextSegment();

  // The event that fires when the segment to be filled next has been played.
  TEvent &NextSegmentEvent() { return FEvents[FNextSegment]; }
  bool Playing() const { return FPlaying; }
  int NextSegment() const { return FNextSegment; }
  int EndSegment() const { return FEndSegment; }
  TAudioBuffer &Buffer() { return *FBuffer; }

 protected:
  // Decoder, input and file only; the derived constructor finishes with CreateBuffer.
  TXAudioFile(TXAudioPlayer &Player, const std::string &FileName);
  // Creates the buffer from the (virtual) description and sets its notifications.
  void CreateBuffer();
  // Called when the file has no more bytes: marks the end of the sound.
  virtual void InputEnded();
  virtual TAudioBufferDesc GetBufferDesc() const;
  // Closes the current file and opens FileName in its place.
  void OpenStream(const std::string &FileName);
  void CloseStream() { FStream.reset(); }

  struct TCloseFile {
    void operator()(std::FILE *F) const { std::fclose(F); }
  };
  struct TDeleteDecoder {
    void operator()(mpg123_handle *H) const { mpg123_delete(H); }
  };

  // Declared so that destruction runs input block, stream, events, decoder, buffer in
  // reverse; the destructor frees the buffer and the decoder first.
  std::unique_ptr<std::FILE, TCloseFile> FStream;       // null when there is no file
  std::unique_ptr<uint8_t[]> FInputBuffer;              // InputBlockSize bytes
  std::array<TEvent, SegmentCount> FEvents;             // FEvents[i]: the cursor left segment i
  std::unique_ptr<mpg123_handle, TDeleteDecoder> FDecoder;
  std::unique_ptr<TAudioBuffer> FBuffer;
  int FNextSegment = 0;        // 0..7
  int FEndSegment = -1;        // -1 while input lasts, else the segment in which it ended
  size_t FDecodedBytes = 0;    // decoded bytes at FDecodedData not yet copied
  const uint8_t *FDecodedData = nullptr;  // valid until the next decode
  TXAudioPlayer &FPlayer;
  bool FPlaying = false;
};

class TXAudioFileList : public TXAudioFile {
 public:
  // Starts playing at once when the player's music list is not empty.
  explicit TXAudioFileList(TXAudioPlayer &Player);
  // Also clears the player's music reference.
  ~TXAudioFileList() override;
  // Never false: at the end of the input (empty music list) the music only stops.
  bool FillNextSegment() override;

 protected:
  // Goes on with a random file of the music list (the one just played can come again).
  void InputEnded() override;
  TAudioBufferDesc GetBufferDesc() const override;
};
