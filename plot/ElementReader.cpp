/*
 * Supplies a table of functions with one shared signature, each fetching the element at an index
 * from untyped data and converting it to double.
 */
#include "ElementReader.h"

namespace sonotime {
namespace {

template <typename T>
double Read(const void* data, std::int64_t index) {
    return static_cast<double>(static_cast<const T*>(data)[index]);
}

}  // namespace

double ReadDouble(const void* data, std::int64_t index) {
    return Read<double>(data, index);
}

// Never touches the data, so a null pointer does no harm here; index 5 gives 5.0.
double ReadIndex(const void*, std::int64_t index) {
    return static_cast<double>(index);
}

std::array<ElementReader, ElementTypeCount> ElementReaderTable() {
    return {
        &Read<float>,         &ReadDouble,         &ReadDouble,          &Read<std::int8_t>,
        &Read<std::uint8_t>,  &Read<std::int16_t>, &Read<std::uint16_t>, &Read<std::int32_t>,
        &Read<std::uint32_t>, &Read<std::int32_t>, &Read<std::uint32_t>, &ReadIndex,
        &ReadIndex,
    };
}

}  // namespace sonotime
