// The binary component stream that stores an option component ("TPF0" streams).
//
// Layout, integers little-endian, a short string being a length byte and that many 8-bit
// characters:
//   "TPF0", [flags byte F0..FF, followed by an integer when its bit 1 is set (read only)],
//   class name, component name, property entries, 00 (end of properties), 00 (no children).
// A property entry is the property's name followed by its value:
//   Boolean      08 False, 09 True
//   enumeration  07 and the identifier as a short string
//   Integer      02 int8, 03 int16, 04 int32, the shortest that holds the value
// Only Integer, Boolean and enumeration properties that have a default are written, and
// only when their ordinal differs from it (so Name is never written, Tag only when not 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TComponent;

// The stream of Instance: its class name, an empty component name and its stored properties
// in published order (the base classes' first).
std::vector<uint8_t> WriteComponentStream(const TComponent &Instance);

// Reads a stream into Instance (never a new object): any class name is accepted, property
// names and identifiers are matched without regard to letter case, and every value is stored
// through the property's write access as soon as it is read. Raises EStreamError, leaving
// the properties read so far assigned:
//   "Invalid stream format"   the signature is not "TPF0", or a child component follows
//   "Property does not exist" a property name the component does not publish
//   "Invalid property value"  a value code or identifier that does not fit the property
//   "Stream read error"       the data ends before the stream does
// Bytes after the end of the stream are ignored. Reads nothing outside [Data, Data + Size).
void ReadComponentStream(const uint8_t *Data, size_t Size, TComponent &Instance);
inline void ReadComponentStream(const std::vector<uint8_t> &Data, TComponent &Instance) {
  ReadComponentStream(Data.data(), Data.size(), Instance);
}
