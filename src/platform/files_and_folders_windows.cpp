#include "platform/files_and_folders.h"

#include "platform/windows_calls.h"

namespace platform {

namespace {

using windows::handle_of;
using windows::last_error;
using windows::share_all;
using windows::utf8_text;
using windows::wide_text;

// One ReadFile or WriteFile call moves at most this much, well inside a DWORD.
DWORD call_size(std::size_t wanted)
{
    constexpr DWORD largest_call = DWORD{1} << 30;
    return wanted > largest_call ? largest_call : static_cast<DWORD>(wanted);
}

// The facts of an open handle; its kind by what the host calls it.
entry_facts facts_of_handle(HANDLE opened)
{
    entry_facts facts;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(opened, &information)) {
        facts.error = last_error();
        return facts;
    }
    facts.kind = GetFileType(opened) == FILE_TYPE_DISK ? entry_kind::regular : entry_kind::special;
    facts.links = information.nNumberOfLinks;
    facts.read_only = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.identity = {information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) |
                          information.nFileIndexLow};
    return facts;
}

// A search of a folder, ended when it goes.
struct folder_search {
    HANDLE handle;
    ~folder_search()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
        }
    }
};

} // namespace

// Opened for its attributes alone, which neither breaks an oplock nor meets
// another program's sharing mode; links are followed, as every open here
// follows them. A directory cannot be opened without backup semantics, so
// it fails here with the host's error.
entry_facts entry_at(std::string_view path)
{
    const HANDLE existing = CreateFileW(wide_text(path).c_str(), FILE_READ_ATTRIBUTES, share_all,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        entry_facts facts;
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            facts.error = last_error();
        }
        return facts;
    }
    const entry_facts facts = facts_of_handle(existing);
    CloseHandle(existing);
    return facts;
}

// No folder here is sticky, nor owned by a user number: nothing is asked.
entry_facts folder_at(std::string_view)
{
    entry_facts facts;
    facts.kind = entry_kind::directory;
    return facts;
}

entry_facts facts_of(file opened)
{
    return facts_of_handle(handle_of(opened));
}

unsigned user_number()
{
    return 0;
}

folder_entries entries_of(std::string_view path)
{
    std::string pattern(path);
    pattern += pattern.empty() ? "*" : pattern.back() == '\\' ? "*" : "\\*";
    WIN32_FIND_DATAW found;
    const folder_search search{FindFirstFileExW(wide_text(pattern).c_str(), FindExInfoBasic, &found,
                                                FindExSearchNameMatch, nullptr, 0)};
    folder_entries entries;
    if (search.handle == INVALID_HANDLE_VALUE) {
        entries.error = last_error();
        return entries;
    }
    entries.opened = true;
    do {
        entries.names.push_back(utf8_text(found.cFileName));
    } while (FindNextFileW(search.handle, &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        entries.error = last_error();
    }
    return entries;
}

// No link is seen here: the host follows every one itself.
link_text read_link(std::string_view)
{
    return {{}, host_error{ERROR_NOT_SUPPORTED}};
}

opened_file open_for_reading(std::string_view path)
{
    // A directory cannot be opened without backup semantics, so it fails here.
    return windows::opened_or_error(CreateFileW(wide_text(path).c_str(), GENERIC_READ, share_all,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                nullptr));
}

read_result read_file(file input, std::span<char> buffer)
{
    DWORD count = 0;
    if (ReadFile(handle_of(input), buffer.data(), call_size(buffer.size()), &count, nullptr)) {
        return {static_cast<std::ptrdiff_t>(count), {}};
    }
    // A pipe whose writer has gone reports its end as this error.
    if (GetLastError() == ERROR_BROKEN_PIPE) {
        return {0, {}};
    }
    return {-1, last_error()};
}

host_error read_from_start(file input)
{
    // A pipe has no position to go back to, whatever the call would say.
    if (GetFileType(handle_of(input)) != FILE_TYPE_DISK) {
        return host_error{ERROR_SEEK_ON_DEVICE};
    }
    LARGE_INTEGER start{};
    return windows::error_unless(SetFilePointerEx(handle_of(input), start, nullptr, FILE_BEGIN));
}

host_error write_file(file output, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle_of(output), bytes.data(), call_size(bytes.size()), &written,
                       nullptr)) {
            return last_error();
        }
        if (written == 0) {
            return host_error{ERROR_WRITE_FAULT};
        }
        bytes.remove_prefix(written);
    }
    return {};
}

host_error flush_file(file output)
{
    return windows::error_unless(FlushFileBuffers(handle_of(output)));
}

std::string full_path(std::string_view name)
{
    const std::wstring wide_name = wide_text(name);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetFullPathNameW(wide_name.c_str(), static_cast<DWORD>(path.size()),
                                            path.data(), nullptr);
        if (size == 0) {
            return {};
        }
        if (size < path.size()) {
            path.resize(size);
            return utf8_text(path);
        }
        path.resize(size);
    }
}

// The folder's own entry for the name, which gives its long form: a name
// matches its entry's short form as well. GetLongPathNameW would expand the
// folders too, one lookup each, and wine's leaves a path in extended form as
// it is.
std::string long_entry_name(std::string_view path)
{
    WIN32_FIND_DATAW found;
    const folder_search search{FindFirstFileExW(wide_text(path).c_str(), FindExInfoBasic, &found,
                                                FindExSearchNameMatch, nullptr, 0)};
    if (search.handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    return utf8_text(found.cFileName);
}

std::vector<folder_file> files_in_folder_of(std::string_view name)
{
    // Every entry: the host's own matching would also match short names
    // and give '?' its old meaning.
    const std::wstring path = wide_text(name);
    const std::wstring every_entry = path.substr(0, path.find_last_of(L"\\/:") + 1) + L"*";
    WIN32_FIND_DATAW found;
    const folder_search search{FindFirstFileExW(every_entry.c_str(), FindExInfoBasic, &found,
                                                FindExSearchNameMatch, nullptr,
                                                FIND_FIRST_EX_LARGE_FETCH)};
    std::vector<folder_file> files;
    if (search.handle == INVALID_HANDLE_VALUE) {
        return files;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            files.push_back(
                {utf8_text(found.cFileName),
                 (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
        }
    } while (FindNextFileW(search.handle, &found));
    return files;
}

} // namespace platform
