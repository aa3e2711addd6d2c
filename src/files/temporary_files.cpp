#include "files/temporary_files.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <random>

#include "platform/entry_walk.h"

namespace {

constexpr std::string_view temporary_mark = ".partial-";
constexpr std::string_view hex_digits = "0123456789abcdef";
// Those of a fixed name, and of one no one can foresee: 64 random bits.
constexpr std::size_t index_digits = 2;
constexpr std::size_t random_digits = 16;

// `entry` cut short, at a whole character, to leave room for the mark and
// `digits` digits, with the mark.
std::string name_start(std::string_view entry, std::size_t digits)
{
    constexpr std::size_t longest_name = 255;
    std::size_t kept = std::min(entry.size(), longest_name - temporary_mark.size() - digits);
    while (kept < entry.size() && kept > 0 &&
           (static_cast<unsigned char>(entry[kept]) & 0xc0) == 0x80) {
        --kept;
    }
    return std::string(entry.substr(0, kept)).append(temporary_mark);
}

std::string hex_number(std::uint64_t number, std::size_t digits)
{
    std::string text(digits, '0');
    for (std::size_t at = digits; at-- > 0; number >>= 4) {
        text[at] = hex_digits[number & 15];
    }
    return text;
}

bool is_unforeseen_temporary_name(std::string_view name, std::string_view start)
{
    return name.size() == start.size() + random_digits && name.starts_with(start) &&
        name.substr(start.size()).find_first_not_of(hex_digits) == std::string_view::npos;
}

// Removes the temporary file `name` in `place` if its run has ended: whether
// the name is free afterwards.
bool freed(const platform::folder& place, const std::string& name)
{
    const platform::opened_file found = platform::open_to_inspect(place, name);
    if (!found.opened) {
        return platform::kind_of(found.error) == platform::error_kind::missing;
    }
    const platform::entry_facts opened = platform::facts_of(found.opened.get());
    if (opened.error || opened.kind != platform::entry_kind::regular ||
        platform::try_lock(found.opened.get()).state != platform::lock_state::taken) {
        return false;
    }
    // Only the very file locked: another run may have put a file of its
    // own at the name since it was opened.
    const platform::entry_facts named = platform::entry_in(place, name);
    return !named.error && named.identity == opened.identity &&
        !platform::remove_entry(place, name);
}

} // namespace

std::string temporary_name(std::string_view entry, unsigned index)
{
    return name_start(entry, index_digits).append(hex_number(index, index_digits));
}

std::string unforeseen_temporary_name(std::string_view entry)
{
    try {
        std::random_device source;
        const std::uint64_t number =
            (std::uint64_t{source()} << 32) | static_cast<std::uint32_t>(source());
        return name_start(entry, random_digits).append(hex_number(number, random_digits));
    } catch (const std::exception&) {
        return {};
    }
}

void remove_ended_temporaries(const platform::folder& place, std::string_view entry)
{
    bool any_free = false;
    for (unsigned index = 0; index < temporary_names; ++index) {
        any_free = freed(place, temporary_name(entry, index)) || any_free;
    }
    if (any_free) {
        return;
    }
    const std::string start = name_start(entry, random_digits);
    const platform::folder_entries unforeseen = platform::entries_in(
        place, [&](std::string_view name) { return is_unforeseen_temporary_name(name, start); });
    for (const std::string& name : unforeseen.names) {
        freed(place, name);
    }
}
