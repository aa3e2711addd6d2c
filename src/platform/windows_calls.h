#pragma once

// What the Windows host files share; no other part of the program includes it.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/files_and_folders.h"
#include "platform/host_errors.h"

namespace platform {

// By path, as every file call here takes a name: the entry `path`, learned
// without opening it for writing, which a lease on the file (held by file
// servers) would break; the names in folder `path`; `path` opened for
// reading, a directory refused with the host's error for one.
entry_facts entry_at(std::string_view path);
folder_entries entries_of(std::string_view path);
opened_file open_for_reading(std::string_view path);

} // namespace platform

namespace platform::windows {

inline HANDLE handle_of(file opened)
{
    return reinterpret_cast<HANDLE>(opened.handle);
}

inline file file_of(HANDLE handle)
{
    return file{reinterpret_cast<std::intptr_t>(handle)};
}

// Every open shares reading, writing and deleting, as the C runtime's do.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline host_error last_error()
{
    return host_error{GetLastError()};
}

inline host_error error_unless(bool succeeded)
{
    return succeeded ? host_error{} : last_error();
}

inline opened_file opened_or_error(HANDLE opened)
{
    if (opened == INVALID_HANDLE_VALUE) {
        return {{}, last_error()};
    }
    return {owned_file(file_of(opened)), {}};
}

// Names are UTF-8 inside the program and reach the host as UTF-16, so every
// name the file system can hold works whatever the ANSI code page.
std::wstring wide_text(std::string_view text);
std::string utf8_text(std::wstring_view wide);

} // namespace platform::windows
