#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "convert/listing_reader.h"

// A listing source that hands out `bytes` at most `chunk` bytes per read, as
// a pipe would, then reports the end, or a failed read when `fail_at_end`.
inline listing_source chunked_source(std::string bytes, std::size_t chunk, bool fail_at_end = false)
{
    auto held = std::make_shared<std::string>(std::move(bytes));
    auto offset = std::make_shared<std::size_t>(0);
    return [=](std::span<char> buffer) -> std::ptrdiff_t {
        const std::size_t count = std::min({buffer.size(), chunk, held->size() - *offset});
        if (count == 0 && fail_at_end) {
            return -1;
        }
        std::copy_n(held->begin() + static_cast<std::ptrdiff_t>(*offset), count, buffer.begin());
        *offset += count;
        return static_cast<std::ptrdiff_t>(count);
    };
}
