// One MP3 file streamed through one sound buffer.
//
// TXAudioFile decodes an MP3 file (libmpg123 in feed mode) into a ring of eight segments of
// 4608 bytes and keeps the ring seven segments ahead of the play cursor. It is created, fed,
// stopped and freed on the audio player thread only, which waits on NextSegmentEvent() and
// calls FillNextSegment each time it fires. TXAudioFileList is the background music: when
// one file ends it goes on with a random file of the player's music list in the same
// buffer, and its playback frequency can be changed.
//
// The decoder delivers every file as 44100 Hz, 16-bit stereo whatever the file holds
// (MPEG 1, 2 or 2.5 at 8 to 48 kHz, mono or stereo): libmpg123 resamples and mixes channels
// itself, so a decoded frame need not be one segment and is spread over as many as it fills.
//
// A file that cannot be played costs only that file. One that cannot be opened, is not a
// regular file, fails while decoding or holds no MP3 frame in its first megabyte (after an
// ID3v2 tag) ends its sound: a sound effect falls silent, the music drops the file from the
// music list and goes on with another. The player reports it (TXAudioPlayer::Report). A
// segment reads at most ReadsPerSegment input blocks, so junk never holds the thread longer
// than a segment's worth of sound. Only errors of the sound output (and of the decoder
// library itself) raise Exception; the player thread catches them and ends.
#pragma once

#include <mpg123.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Audio.h"
#include "platform/AudioEvents.h"

class TXAudioPlayer;

constexpr int SegmentSize = 4608;  // bytes: 1152 stereo 16-bit frames (one 44.1 kHz Layer III frame), 26.1 ms
constexpr int SegmentCount = 8;    // the ring holds 36864 bytes, about 209 ms
constexpr int InputBlockSize = 4096;  // compressed bytes read from the file at a time
// Reads of InputBlockSize per FillNextSegment at most (128 KiB, a few milliseconds from the
// page cache); a segment that has not been filled by then is completed with silence.
constexpr int ReadsPerSegment = 32;
// Bytes of a file (after its ID3v2 tag) that must hold an MP3 frame, or it has no sound.
constexpr long FrameSearchBytes = 1 << 20;

// Raises "Invalid return value: %d" for a decoder result other than MPG123_OK.
void XACheck(int Result);
// Raises "DirectSoundError: %s" with the result's text for any result other than DS_OK.
void DSCheck(TAudioResult Result);
// The text of an audio result ("Unrecognized Error" for unknown ones).
const char *DSErrorText(TAudioResult Result);

class TXAudioFile {
 public:
  // Opens FileName (empty: no file; backslashes are path separators) and creates the
  // decoder and the buffer; AutoPlay starts playing at once. A file that cannot be opened or
  // is not a regular file is reported and plays as an empty one.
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
  // Called when the current file cannot be played further (decoder or read error, wrong
  // output format, no frame in its first megabyte); its stream is closed already. Reports a
  // failure other than NoFrame once per file name, then ends the sound as InputEnded does.
  enum class TInputFailure { NoFrame, Error };
  virtual void InputFailed(TInputFailure Why);
  virtual TAudioBufferDesc GetBufferDesc() const;
  // Closes the current file and opens FileName in its place, with the decoder reset so
  // that nothing of the previous file carries over. False (nothing open) when the file
  // cannot be opened or is not a regular file: a named pipe, a device or a folder would
  // block or never end.
  bool OpenStream(const std::string &FileName);
  void CloseStream() { FStream.reset(); }
  // Forgets every byte fed and every frame decoded; keeps the output format.
  void ResetDecoder();
  // Closes the current file, resets the decoder and calls InputFailed.
  void FailInput(TInputFailure Why);
  // Decodes the next frame into FDecodedData, reading input as needed, or ends the input
  // (FEndSegment set). False when Reads has reached ReadsPerSegment first; Reads counts
  // the reads (and frames without output) of the current segment.
  bool DecodeFrame(int &Reads);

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
  std::string FFileName;       // the file opened last, as given (FStream reads it while set)
  long FStreamBytes = 0;       // bytes of that file fed to the decoder
  long FFrameSearchEnd = FrameSearchBytes;  // a frame must come before this many bytes
  bool FFrameFound = false;    // that file has given decoded sound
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
  // Goes on with a random file of the music list (the one just played can come again). A
  // file that ended without giving any sound is dropped from the list first.
  void InputEnded() override;
  // Drops the file from the music list and goes on with another.
  void InputFailed(TInputFailure Why) override;
  TAudioBufferDesc GetBufferDesc() const override;

 private:
  // Opens a random file of the music list, dropping those that cannot be opened; with
  // none left the music ends.
  void OpenNextFile();
};
