/*
 * Builds the fixed names under which new files are written beside an entry, and clears away what
 * ended runs left there. The sweep tries the same names the builder yields and takes a file's lock
 * as proof that its run is gone.
 */
#include "files/temporary_files.h"

#include <algorithm>

std::string temporary_name(std::string_view entry, unsigned index)
{
    constexpr std::string_view mark = ".partial-";
    constexpr std::size_t number_digits = 2;
    constexpr std::size_t longest_name = 255;
    // At most 255 - 9 - 2 = 244 bytes of the entry's name are kept.
    std::size_t kept = std::min(entry.size(), longest_name - mark.size() - number_digits);
    // entry[kept] is the first byte dropped: a UTF-8 continuation byte (10xxxxxx) there means the
    // cut would split a character.
    while (kept < entry.size() && kept > 0 &&
           (static_cast<unsigned char>(entry[kept]) & 0xc0) == 0x80) {
        --kept;
    }
    std::string name = std::string(entry.substr(0, kept)).append(mark);
    name += "0123456789abcdef"[(index >> 4) & 15];
    name += "0123456789abcdef"[index & 15];
    return name;
}

void remove_ended_temporaries(const platform::folder& place, std::string_view entry)
{
    for (unsigned index = 0; index < temporary_names; ++index) {
        const std::string name = temporary_name(entry, index);
        const platform::opened_file found = platform::open_to_inspect(place, name);
        if (!found.opened) {
            continue;
        }
        const platform::entry_facts opened = platform::facts_of(found.opened.get());
        if (opened.error || opened.kind != platform::entry_kind::regular ||
            platform::try_lock(found.opened.get()).state != platform::lock_state::taken) {
            continue;
        }
        // Only the very file locked: another run may have put a file of its
        // own at the name since it was opened.
        const platform::entry_facts named = platform::entry_in(place, name);
        // The lock stays held until `found` closes at the end of this pass.
        if (!named.error && named.identity == opened.identity) {
            platform::remove_entry(place, name);
        }
    }
}
