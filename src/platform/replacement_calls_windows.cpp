#include "platform/replacement_calls.h"

#include "platform/windows_calls.h"

namespace platform {

namespace {

using windows::error_unless;
using windows::handle_of;
using windows::opened_or_error;
using windows::wide_text;

std::wstring entry_path(const folder& place, std::string_view name)
{
    return wide_text(place.path()) + wide_text(name);
}

// Whether the host removes the file when its last handle is closed, as it is
// when the process ends.
bool set_removal_on_close(HANDLE opened, bool removed)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = removed;
    return SetFileInformationByHandle(opened, FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

} // namespace

void close_folder(std::intptr_t handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// Names in the folder are joined to its path: the host has no calls relative
// to a folder's handle.
opened_folder open_folder(const std::string& path)
{
    return {folder(-1, path), {}};
}

entry_facts entry_in(const folder& place, std::string_view name)
{
    return entry_at(windows::utf8_text(entry_path(place, name)));
}

opened_file create_unnamed_file(const folder&, unsigned)
{
    return {{}, host_error{ERROR_NOT_SUPPORTED}};
}

opened_file create_named_file(const folder& place, std::string_view name, unsigned)
{
    const HANDLE opened = CreateFileW(entry_path(place, name).c_str(), GENERIC_WRITE | DELETE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Where the file system cannot remove it by itself, the program still
    // removes the file on every way out but the end of the process.
    if (opened != INVALID_HANDLE_VALUE) {
        set_removal_on_close(opened, true);
    }
    return opened_or_error(opened);
}

host_error name_unnamed_file(file, const folder&, std::string_view)
{
    return host_error{ERROR_NOT_SUPPORTED};
}

// Unchecked: a file system that never took the removal has nothing to take
// back, and one that took it and keeps it removes the file at the close, so
// that the move fails and the earlier file stays.
void keep_named_file(file created)
{
    set_removal_on_close(handle_of(created), false);
}

// A converted file keeps no permission bits of its own here.
host_error set_permissions(file, unsigned)
{
    return {};
}

exact_permissions::exact_permissions() = default;

exact_permissions::~exact_permissions() = default;

host_error replace_entry(const folder& place, std::string_view from, std::string_view to)
{
    return error_unless(MoveFileExW(entry_path(place, from).c_str(), entry_path(place, to).c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

host_error remove_entry(const folder& place, std::string_view name)
{
    return error_unless(DeleteFileW(entry_path(place, name).c_str()));
}

host_error open_for_removal(const folder& place, std::string_view name)
{
    const HANDLE opened = CreateFileW(entry_path(place, name).c_str(), DELETE, windows::share_all,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return windows::last_error();
    }
    CloseHandle(opened);
    return {};
}

opened_file open_for_writing(const folder& place, std::string_view name)
{
    return opened_or_error(CreateFileW(entry_path(place, name).c_str(), GENERIC_WRITE,
                                       windows::share_all, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

opened_file open_to_inspect(const folder& place, std::string_view name)
{
    return opened_or_error(CreateFileW(entry_path(place, name).c_str(), GENERIC_READ,
                                       windows::share_all, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

lock_result try_lock(file opened)
{
    OVERLAPPED start{};
    if (LockFileEx(handle_of(opened), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &start)) {
        return {lock_state::taken, {}};
    }
    const host_error error = windows::last_error();
    return {error.code == ERROR_LOCK_VIOLATION ? lock_state::held : lock_state::failed, error};
}

// try_lock's lock is the only kind here.
lock_result try_record_lock(file)
{
    return {lock_state::taken, {}};
}

owned_file lock_keeper(file)
{
    return {};
}

host_error empty_file(file opened)
{
    LARGE_INTEGER start{};
    return error_unless(SetFilePointerEx(handle_of(opened), start, nullptr, FILE_BEGIN) &&
                        SetEndOfFile(handle_of(opened)));
}

// The host itself removes a new file that is not yet kept when the process
// ends, however it ends.
void remove_on_signal(const folder&, std::string_view)
{
}

void keep_on_signal()
{
}

std::uint64_t steady_milliseconds()
{
    return GetTickCount64();
}

void pause_milliseconds(unsigned milliseconds)
{
    Sleep(milliseconds);
}

} // namespace platform
