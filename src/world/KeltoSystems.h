// The game system: keeps the world (sim/World.h, the simulation as a value) and shows it.
// It owns the world's pictures (ball, paddles, wall, lights, background, sparks), the font,
// the message list, the menu, the console, the sound system and the options; it hears the
// world's events (sounds, sparks, decided points) and turns them into sounds, titles and
// records; it records the points played and plays replays. It writes into the world only
// through the world's own operations and the frame's input record.
//
// Exactly one TSystem lives per window and rendering context: the game window creates it
// once its context is current and frees it before the context goes; the console and the
// window reach it through GlobalSystem. Main thread only.
//
// Times are milliseconds (game time unless said otherwise), distances world units.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/KeltoEngine.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"
#include "sim/World.h"
#include "world/LineEntry.h"

class TBallView;
class TWallView;
class TPaddleView;
class TLights;
class TBackground;
class TParticleSystem;
class TglFont;
class TglMenu;
class TglMenuItem;
class TOutputMessages;
class TKeltoExecutor;
class TSoundSystem;
class TKeltoOptions;
class TBindings;
class TGameJournal;
class TReplayList;

// What a check prints after a replay and what tests compare frame by frame: the ball, the
// paddles and the score as a frame's simulation left them, and the whole world's checksum.
struct TWorldState {
  TVector3 BallPosition, BallVelocity, BallSpin;
  std::array<TVector3, 2> PaddlePosition, PaddleVelocity;
  int32_t Level = 1, Wins = 0, Losses = 0;
  uint8_t RoundState = 0;
  uint64_t WorldChecksum = 0;  // TWorld::Checksum

  static TWorldState Of(const TWorld &World);
  // Bit for bit.
  bool SameAs(const TWorldState &Other) const;
};

class TSystem : public TBasicSystem, private TWorldEvents {
 public:
  // Needs a current OpenGL context: the objects load their textures and build their
  // display lists here. Errors (a missing data file, a failed texture) propagate.
  explicit TSystem(TKeltoCallback *ACallback);
  ~TSystem() override;

  // Sets the OpenGL state once per context and reads the extension flags.
  void InitGL() override;

  // One frame of the world with Input (its DeltaTime real ms, scaled by the world's time
  // factor), and of everything shown that moves with game time: sparks, the background, the
  // console's blink, the messages, the music's pitch.
  void Update(const TFrameInput &Input);
  void Update(float DeltaTime);
  // Draws one frame into the back buffer; OpenGL errors end up in Messages.
  void Render();
  // The ball's stencil shadow volume for one light (drawn by the lights' code).
  void RenderBallShadowVolume(const TVector3 &LightPos);
  // The text overlay: credits, titles, console line, messages, status lines, menu, score.
  void DrawOverlay();

  // The world: the simulation, a value (see sim/World.h).
  TWorld World;

  // The ball left the arena at the player's end / at the computer's end (the world's rules).
  void RoundLost() { World.RoundLost(); }
  void RoundWon() { World.RoundWon(); }
  // Accepts 1..99 only; recomputes the computer's error spreads.
  void SetLevel(int32_t NewLevel) { World.SetLevel(NewLevel); }
  // Starts a new point (Demo: the computer plays both ends). Scores and level stay.
  void Restart(bool Demo) { World.Restart(Demo); }

  // The menu's three actions.
  void NewGame();
  // A match of two players at the current level's ball speed: player one steers the near
  // paddle, player two the far one. Scores start at 0-0 and count for no records.
  void NewMatch();
  void ShowCredits();
  void QuitGame();
  // Back from the credits to the menu (their time ran out, or the player pressed a key).
  void EndCredits();

  // The credits text, lines separated by CR LF.
  static const char *CreditsText();
  // The line under "PAUSED": "Press P to continue" with P replaced by the name of the first
  // input bound to Pause (keys and mouse buttons before controller buttons); the text as it
  // stands without bindings or when Pause has no input with a name.
  static std::string PausedSubText(const TBindings *Bindings);

  // The world's pictures.
  std::unique_ptr<TBallView> BallView;
  std::unique_ptr<TWallView> WallView;
  std::array<std::unique_ptr<TPaddleView>, 2> PaddleViews;  // [0] near end, [1] far end
  std::array<float, 4> OverlayColour{};  // RGBA of the full-screen tint; all 0 = no tint
  std::unique_ptr<TglFont> Font;
  std::string MessageText;  // big centred title
  std::string SubText;      // the smaller line below it
  std::unique_ptr<TKeltoExecutor> Executor;
  float FadePhase = 0;  // radians, kept in (-2 pi, 0]; drives cursor blink and menu pulse
  std::unique_ptr<TOutputMessages> Messages;
  std::unique_ptr<TParticleSystem> Particles;
  std::unique_ptr<TLights> Lights;
  std::unique_ptr<TglMenu> Menu;
  bool MenuShown = false;
  std::unique_ptr<TSoundSystem> Sound;
  bool ShowingCredits = false;
  float CreditsTime = 0;  // real (unscaled) ms since the credits started
  // Real ms the credits run: the overlay fades out, the text rises out of view, the
  // overlay fades back in.
  static constexpr float CreditsLength = 8250;
  std::unique_ptr<TBackground> Background;
  // A match of two players is on (the world's TwoPlayers, set by NewMatch): the far paddle
  // is steered, points go to "Player 1" (Wins) and "Player 2" (Losses), and the picture is
  // split between the two ends. Ends with a new one-player game, a continued one or a replay.
  // A match over the network: the end this player sees, the whole picture (0 the near end,
  // 1 from beyond the far one); -1 splits it as for two players at one screen. Set by the
  // game window's network play each frame. The titles and the score then read from this
  // player's side ("You score!", their points first).
  int SoleView = -1;
  // Where each paddle is drawn relative to its place in the world: a network match glides a
  // corrected paddle to its new place over a few frames (never the world's business). Zero
  // otherwise.
  std::array<TVector3, 2> PaddleShownOffset{};
  // The menu offers "TWO PLAYERS" (set by the game window, which knows the player's history).
  void OfferMatch(bool Offer);
  // Matches over the network from the menu: "NETWORK", with "HOST GAME" and "JOIN GAME", is
  // offered as "TWO PLAYERS" is, to a player who has played before, while OfferNetwork is
  // set. The game window starts the matches: OnHostGame hosts one, OnJoinGame joins the
  // address typed; either raises (with the message the player reads) when it cannot, which
  // HOST GAME shows among the messages and JOIN GAME on its line. Once
  // one has started, the point being played ends, the demo plays behind the match's titles
  // and the menu is back at its top level for when the match is over.
  void OfferNetwork(bool Offer);
  // A match over the network is over: it counts as played (the menu offers "TWO PLAYERS"
  // and "NETWORK" from now on) and its score goes, so a game after it starts from 0-0.
  void NetworkMatchOver();
  bool MatchPlayed = false;  // a network match has been played (set by NetworkMatchOver)
  std::function<void()> OnHostGame;
  std::function<void(const std::string &Address)> OnJoinGame;
  // The address "JOIN GAME" starts its line with: the last one joined (the game window keeps
  // it across rebuilt systems and sessions; a match joined here sets it too).
  std::string JoinAddress;
  // "JOIN GAME": the address line over the dimmed scene, in place of the menu. Typed
  // characters go to AddressKeyPress while it shows.
  bool EnteringAddress = false;
  TLineEntry AddressLine;
  std::string AddressProblem;  // why the last Enter joined nothing; cleared by the next edit
  void ShowAddressEntry();
  // A typed character for the address line: Enter joins (what OnJoinGame raises becomes
  // AddressProblem and the line stays), Escape returns to the menu, other characters edit.
  void AddressKeyPress(char Key);
  void DrawAddressEntry();
  // A running point is held: the game window stops advancing the world, the view is dimmed
  // and "PAUSED" shows. Only set while a point runs; every Restart clears it.
  bool Paused = false;

  // Holds or continues the running point; false (nothing changed) when no point runs
  // (demo, point over), the menu or the credits are shown, or the console is open.
  bool TogglePause();
  // Holds the running point if one runs (the menu and console do not matter); true when
  // the game is paused afterwards.
  bool PauseRunningPoint();
  // One frame of DeltaTime real ms: Update, or, while a point is held, only the credits'
  // clock (credits chosen over a held point still roll); credits that have run their
  // CreditsLength end here, so the frame draws the menu they return to.
  void Advance(float DeltaTime);
  // One frame from its input: a serve starts the next point (RoundState or demo) unless a
  // replay plays; unless a point is held, the frame is recorded when a point is and the world
  // steps with the input (Update), else only the credits' clock runs. While a replay plays,
  // the input is ignored and its DeltaTime drives the replay's clock.
  void Advance(const TFrameInput &Input);

  // Replays (Replays.cpp). While RecordPoints is set every Restart into a point begins a
  // recording, and the next Restart ends it and hands it to OnPointRecorded (points of no
  // frame are dropped).
  bool RecordPoints = false;
  std::function<void(TReplay &&Replay)> OnPointRecorded;
  // Called after every sub-step of the world's frame with its length in game ms, once the
  // objects have moved and the sub-step's contact is answered (replays included): the long
  // checks follow the ball's whole path with it. It must only read the world.
  std::function<void(float StepTime)> OnSubStep;
  // Plays Replay from its start: its settings and generator state, then Restart into the
  // point; the menu, credits and replay list go. Points played meanwhile are not recorded
  // and count for no records. The live world, the console's settings, the titles and tint,
  // a held point and the recording of the point in progress are kept aside and come back
  // when the replay ends.
  void BeginReplay(const TReplay &Replay);
  // The replay's records up to and including its next frame, which is simulated; false (and
  // nothing done) when no frame is left.
  bool ReplayNextFrame();
  // Real ms for a replay in the window: its frames are played as their recorded lengths,
  // scaled by PlaybackSpeed, fill the time; at its end (the call after the one that played
  // its last frame, so that the last frame is seen) the menu returns (EndReplay).
  void AdvanceReplay(float DeltaTime);
  // The steered paddles of Input take their velocities (z 0).
  void ApplySteering(const TFrameInput &Input) { World.ApplySteering(Input); }
  // Stops a replay: the live world as it was before it, behind the menu.
  void EndReplay();
  bool Replaying() const { return FPlayback != nullptr; }
  // How fast a replay plays in the window (the console's TimeFactor while one plays).
  float PlaybackSpeed = 1;
  // The settings a point records: the world's and the console's (sparks, fade).
  TWorldSettings CurrentSettings() const;
  void ApplySettings(const TWorldSettings &Settings);
  TWorldState CurrentState() const { return TWorldState::Of(World); }
  // After the last frame simulated: its state, and the checksum of every frame of the point
  // recorded or replayed so far.
  const TWorldState &LastFrameState() const { return FLastFrameState; }
  uint64_t FrameChecksum() const { return World.Trail; }

  // The player's progress and records, kept by the game window across rebuilt systems;
  // nullptr (tests, replays) records nothing. Attaching adds the menu's "CONTINUE LEVEL n"
  // and "RECORDS" entries when there is something to continue or show.
  void AttachJournal(TGameJournal *Journal);
  TGameJournal *Journal() const { return FJournal; }
  // "CONTINUE LEVEL n": the journal's game in progress with its scores, or else its highest
  // level reached with both scores 0.
  void ContinueGame();
  // The records screen over the scene; any typed key or Escape returns to the menu.
  bool ShowingRecords = false;
  void ShowRecords();
  void DrawRecords();
  // Adds or removes the menu entries that depend on the journal.
  void UpdateJournalEntries();

  // "REPLAYS" (ReplayMenu.cpp): the replay files of the last points (RecentFolder) and the
  // kept ones (KeptFolder), listed newest first over the scene. The menu offers the entry
  // while either folder holds a replay file; without one it is as it was. Attaching again
  // replaces the folders; nothing attached (tests, --check) offers nothing.
  void AttachReplays(const std::filesystem::path &RecentFolder, const std::filesystem::path &KeptFolder);
  TReplayList *ReplayList() const { return FReplayList.get(); }
  // The list over the scene, its entries read from the files anew; the menu is hidden.
  bool ShowingReplays = false;
  // The list's question "Remove the kept replay ...? Y/N" is asked (Y removes, N or MenuBack
  // does not).
  bool AskingRemove = false;
  int ReplaySelected = 0;  // the selected entry of the list; within it while the list has one
  int ReplayTop = 0;       // the first entry drawn: the list scrolls to keep the selection in view
  static constexpr int ReplayRowsShown = 14;
  void ShowReplays();
  // Back to the menu (MenuBack); a question asked is answered no instead.
  void CloseReplays();
  // Moves the selection by Step entries, wrapping at both ends as the menu does.
  void SelectReplay(int Step);
  // Plays the selected replay in the window (BeginReplay); a file that cannot be played stays
  // in the list and the reader's message is shown, on standard error with the file's name.
  void PlaySelectedReplay();
  // Copies the selected replay into the kept folder (the game's KeepReplay over the list).
  void KeepSelectedReplay();
  // Asks whether to remove the selected kept replay; a message for one that is not kept.
  void AskRemoveSelectedReplay();
  void AnswerRemove(bool Yes);
  void DrawReplays();

  // Steering and the free camera take input: no point is held, no menu, console, address
  // line or replay list is shown.
  bool TakesPlayInput() const;
  // Nothing on screen moves: a point is held and no credits roll over it.
  bool Still() const;
  // A point is being played by the player (not the demo, not after the point).
  bool PointRunning() const { return World.PointRunning(); }

 private:
  // Frees the owned objects in their fixed order (also when construction fails halfway).
  void FreeAll();
  void DrawTintQuad(const std::array<float, 4> &Colour);
  void ReportGLErrors();

  std::unique_ptr<TKeltoOptions> FOptions;  // also reachable as GlobalOptions

  // The point being recorded; null while none is.
  struct TPointRecording {
    TReplay Replay;
    TWorldSettings LastSettings;
  };
  std::unique_ptr<TPointRecording> FRecording;
  std::unique_ptr<TReplayPlayer> FPlayback;  // the replay playing; null while none does
  float FPlaybackClock = 0;                  // real ms, scaled, not yet played
  bool FStartingReplay = false;              // BeginReplay's own Restart
  bool FReplayOver = false;                  // the world restarted out of the replay's point
  // What a replay put aside: the live world and the console's settings, back at its end.
  std::unique_ptr<TWorld> FLiveWorld;
  TWorldSettings FLiveSettings;
  // The live game's titles, tint, held point and the recording of its point, put aside with it.
  std::string FLiveMessageText, FLiveSubText;
  std::array<float, 4> FLiveOverlayColour{};
  bool FLivePaused = false;
  std::unique_ptr<TPointRecording> FLiveRecording;
  std::unique_ptr<TReplayList> FReplayList;  // null until AttachReplays
  TglMenuItem *FReplaysEntry = nullptr;      // null while the menu has none
  TglMenuItem *FCreditsEntry = nullptr;
  // Reads the list's files again, keeping the selection on the file Path where it still is.
  void RescanReplays(const std::filesystem::path &Path = {});
  TWorldState FLastFrameState;
  TGameJournal *FJournal = nullptr;  // not owned
  TglMenuItem *FNewGameEntry = nullptr;   // the menu's entries, owned by the menu
  TglMenuItem *FContinueEntry = nullptr;  // null while the menu has none
  TglMenuItem *FRecordsEntry = nullptr;
  TglMenuItem *FMatchEntry = nullptr;
  TglMenuItem *FNetworkEntry = nullptr;
  bool FOfferMatch = false;
  bool FOfferNetwork = false;
  // A match over the network has started from the menu (see OfferNetwork).
  void NetworkMatchStarted();
  // Points count for the journal: one is attached, the player plays a point that the frame
  // updates moved (not one decided by hand), no replay runs.
  bool Keeping(const TPointDecided &Point) const;
  // Writes the journal (problems become messages) and updates the menu.
  void SaveJournal();
  // The world's events (TWorldEvents).
  void PlaySound(const std::string &FileName) override;
  void EmitSparks(const TVector3 &Normal, const TVector3 &Position, float TimeLeft) override;
  void PointDecided(const TPointDecided &Point) override;
  void SubStepSimulated(float Time) override;
  void FrameSimulated() override;
  void PointEnding(bool Demo) override;
  void PointBegun(bool Demo, uint32_t Seed) override;
  // The scene from Camera into the current viewport and projection (no overlay).
  void RenderScene();
  // Both ends' scenes, each into its half of Viewport (x, y, width, height).
  void RenderSplit(const std::array<int, 4> &Viewport);
  // The whole picture from player two's end; the camera is back afterwards.
  void RenderFromFarEnd();

  void RecordFrame(const TFrameInput &Input);
  // Everything shown that moves with game time, for Time ms of it.
  void AdvanceShown(float Time);
};

// The live game system, nullptr when there is none.
extern TSystem *GlobalSystem;

// Music speed for a ball flying at Speed units per ms: 1 at 0.02, never below 0.8.
float MusicPitch(float Speed);
