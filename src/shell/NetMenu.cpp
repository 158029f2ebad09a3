// Matches over the network started from the menu: "HOST GAME" on the default port, "JOIN
// GAME" with the address typed, remembered in the data folder for the next time. Main
// thread only.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "net/NetAddress.h"
#include "platform/DataStore.h"
#include "platform/Timer.h"
#include "shell/NetPlay.h"
#include "shell/WinKelto.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

namespace {

// The last address joined, one line; anything longer than an address can be is not one.
constexpr size_t MaxAddressFileBytes = 1024;

std::filesystem::path AddressFile() {
  const std::filesystem::path Data = UserDataFolder();
  return Data.empty() ? Data : Data / "JoinAddress";
}

}  // namespace

void TKeltoScreen::OfferNetworkPlay() {
  if (!FJoinAddressRead) {
    FJoinAddressRead = true;
    const std::filesystem::path Path = AddressFile();
    std::vector<uint8_t> Bytes;
    std::string Error;
    bool Missing = false;
    if (!Path.empty() && ReadWholeFile(Path, MaxAddressFileBytes, Bytes, Error, &Missing)) {
      // The first line, as far as the address line accepts it (TLineEntry::SetText).
      std::string Line(Bytes.begin(), Bytes.end());
      Line = Line.substr(0, Line.find_first_of("\r\n"));
      TLineEntry Entry;
      Entry.SetText(Line);
      FJoinAddress = Entry.Text();
    } else if (!Path.empty() && !Missing) {
      std::fprintf(stderr, "Kelto3D: %s: %s; ignored\n", Path.string().c_str(), Error.c_str());
    }
  }
  TSystem &S = *GlobalSystem;
  S.JoinAddress = FJoinAddress;
  S.OnHostGame = [this] { HostFromMenu(); };
  S.OnJoinGame = [this](const std::string &Address) { JoinFromMenu(Address); };
  S.OfferNetwork(true);
}

void TKeltoScreen::HostFromMenu() {
  if (Net) return;
  Net = TNetPlay::Host(NetDefaultPort, TimeGetTime());
}

void TKeltoScreen::JoinFromMenu(const std::string &Address) {
  if (Net) return;
  const TNetEndpoint Endpoint = ParseJoinAddress(Address);
  Net = TNetPlay::Join(Endpoint, TimeGetTime());
  if (Address == FJoinAddress) return;
  FJoinAddress = Address;
  const std::filesystem::path Path = AddressFile();
  std::string Error;
  if (!Path.empty() && !WriteFileAtomically(Path, std::vector<uint8_t>(Address.begin(), Address.end()), Error)) {
    std::fprintf(stderr, "Kelto3D: address not kept: %s\n", Error.c_str());
    GlobalSystem->Messages->AddMessage("Address not kept: " + Error);
  }
}
