// Reading and writing one option component's value in the settings store.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Reads the value ValueName and hands its bytes to LoadFromStream. A missing folder or
// value, an unreadable value or any error raised while loading is dropped: the component
// keeps what it had, plus whatever LoadFromStream assigned before failing.
void LoadStoredValue(const char *ValueName, const std::function<void(const std::vector<uint8_t> &)> &LoadFromStream);

// Writes Stream as the value ValueName, creating the folders when missing. Raises
// ERegistryException "Failed to set data for '<ValueName>'" when the store refuses.
void SaveStoredValue(const char *ValueName, const std::vector<uint8_t> &Stream);
