#include "options/OptionStorage.h"

#include "sim/Exceptions.h"
#include "platform/RegistryStore.h"

void LoadStoredValue(const char *ValueName, const std::function<void(const std::vector<uint8_t> &)> &LoadFromStream) {
  try {
    TRegistryStore Store;
    if (!Store.OpenKey(false) || !Store.ValueExists(ValueName)) return;
    std::vector<uint8_t> Data;
    if (!Store.ReadBinaryData(ValueName, Data)) return;
    LoadFromStream(Data);
  } catch (...) {
    // Damaged or unreadable settings are not worth a message: the defaults stay.
  }
}

void SaveStoredValue(const char *ValueName, const std::vector<uint8_t> &Stream) {
  TRegistryStore Store;
  Store.OpenKey(true);  // a refusal shows when the value is written
  if (!Store.WriteBinaryData(ValueName, Stream))
    throw ERegistryException(Format("Failed to set data for '%s'", ValueName));
}
