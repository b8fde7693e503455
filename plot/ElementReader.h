#pragma once

#include <array>
#include <cstdint>

namespace sonotime {

// Reads element `index` of an array of some element type as a double.
using ElementReader = double (*)(const void* data, std::int64_t index);

// Element type codes of the series arrays. Some types have a second code for the same reader.
enum ElementType : std::int32_t {
    ElementFloat = 0,
    ElementDouble = 1,
    ElementDoubleAlt = 2,
    ElementInt8 = 3,
    ElementUInt8 = 4,
    ElementInt16 = 5,
    ElementUInt16 = 6,
    ElementInt32 = 7,
    ElementUInt32 = 8,
    ElementInt32Alt = 9,
    ElementUInt32Alt = 10,
    ElementIndex = 11,
    ElementIndexAlt = 12,
};

constexpr std::int32_t ElementTypeCount = 13;

double ReadDouble(const void* data, std::int64_t index);
// Reads nothing: the value is the index itself.
double ReadIndex(const void* data, std::int64_t index);

// The readers of codes 0 .. 12 in code order.
std::array<ElementReader, ElementTypeCount> ElementReaderTable();

}  // namespace sonotime
