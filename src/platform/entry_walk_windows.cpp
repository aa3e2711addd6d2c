#include "platform/entry_walk.h"

#include "platform/windows_calls.h"

namespace platform {

namespace {

std::string entry_path(const folder& place, std::string_view name)
{
    return place.path() + std::string(name);
}

} // namespace

opened_folder root_folder()
{
    return {std::nullopt, host_error{ERROR_NOT_SUPPORTED}};
}

opened_folder current_folder()
{
    return open_folder("");
}

// The entry's facts by its name, which the host looks up regardless of case.
// A folder, which entry_at cannot open, is told by its attributes, so that
// a folder named as a listing is told as one.
held_entry hold_entry(const folder& place, std::string_view name)
{
    const std::string path = entry_path(place, name);
    entry_facts facts = entry_at(path);
    if (facts.error.code == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(windows::wide_text(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            facts = {};
            facts.kind = entry_kind::directory;
        }
    }
    return {owned_file(), facts};
}

opened_folder copy_folder(const folder& place)
{
    return open_folder(place.path());
}

opened_folder usable_folder(const folder& place)
{
    return open_folder(place.path());
}

// Nothing here is sticky, nor owned by a user number.
entry_facts folder_facts(const folder&)
{
    entry_facts facts;
    facts.kind = entry_kind::directory;
    return facts;
}

opened_folder enter_folder(const folder& place, std::string_view name, held_entry)
{
    return open_folder(entry_path(place, name) + "\\");
}

// No link is seen here: the host follows every one itself.
link_text link_of(const folder&, std::string_view, const held_entry&)
{
    return {{}, host_error{ERROR_NOT_SUPPORTED}};
}

// No link is seen here.
held_entry hold_open_file_link(const folder&, std::string_view, const held_entry&)
{
    return {};
}

folder_entries entries_in(const folder& place, const std::function<bool(std::string_view)>& kept)
{
    folder_entries listed = entries_of(place.path());
    std::erase_if(listed.names, [&](const std::string& name) { return !kept(name); });
    return listed;
}

opened_file open_held_for_reading(const folder& place, std::string_view name, const held_entry&)
{
    return open_for_reading(entry_path(place, name));
}

} // namespace platform
