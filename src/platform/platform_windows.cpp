#include "platform/platform.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

HANDLE handle_of(file opened)
{
    return reinterpret_cast<HANDLE>(opened.handle);
}

file file_of(HANDLE handle)
{
    return file{reinterpret_cast<std::intptr_t>(handle)};
}

// Every open shares reading, writing and deleting, as the C runtime's do.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One ReadFile or WriteFile call moves at most this much, well inside a DWORD.
DWORD call_size(std::size_t wanted)
{
    constexpr DWORD largest_call = DWORD{1} << 30;
    return wanted > largest_call ? largest_call : static_cast<DWORD>(wanted);
}

// Names are UTF-8 inside the program and reach the host as UTF-16, so every
// name the file system can hold works whatever the ANSI code page.
std::wstring wide_text(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
    return wide;
}

std::string utf8_text(std::wstring_view wide)
{
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int text_size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(text_size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), text_size, nullptr, nullptr);
    return text;
}

host_error last_error()
{
    return host_error{GetLastError()};
}

host_error error_unless(bool succeeded)
{
    return succeeded ? host_error{} : last_error();
}

bool same_file(HANDLE left, HANDLE right)
{
    BY_HANDLE_FILE_INFORMATION left_information;
    BY_HANDLE_FILE_INFORMATION right_information;
    return GetFileInformationByHandle(left, &left_information) &&
           GetFileInformationByHandle(right, &right_information) &&
           left_information.dwVolumeSerialNumber == right_information.dwVolumeSerialNumber &&
           left_information.nFileIndexHigh == right_information.nFileIndexHigh &&
           left_information.nFileIndexLow == right_information.nFileIndexLow;
}

bool write_console(HANDLE console, std::wstring_view text)
{
    while (!text.empty()) {
        // Small calls, never splitting a surrogate pair between two of them.
        std::size_t size = std::min<std::size_t>(text.size(), 8192);
        if (size < text.size() && IS_HIGH_SURROGATE(text[size - 1])) {
            --size;
        }
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(size), &written, nullptr) ||
            written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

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

opened_file opened_or_error(HANDLE opened)
{
    if (opened == INVALID_HANDLE_VALUE) {
        return {{}, last_error()};
    }
    return {owned_file(file_of(opened)), {}};
}

bool write_standard_stream(DWORD which, std::string_view text)
{
    const HANDLE stream = GetStdHandle(which);
    DWORD mode = 0;
    if (GetConsoleMode(stream, &mode)) {
        // A console shows UTF-16 text as it is; bytes written to it would be
        // read in its own code page, which is seldom UTF-8.
        return write_console(stream, wide_text(text));
    }
    return !write_file(file_of(stream), text);
}

} // namespace

std::string error_reason(host_error error)
{
    wchar_t* text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (size == 0) {
        return "error " + std::to_string(error.code);
    }
    std::wstring reason(text, size);
    LocalFree(text);
    reason.erase(reason.find_last_not_of(L" .\r\n") + 1);
    return utf8_text(reason);
}

error_kind kind_of(host_error error)
{
    switch (error.code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return error_kind::exists;
    case ERROR_ACCESS_DENIED:
        return error_kind::access_denied;
    case ERROR_NOT_SUPPORTED:
        return error_kind::not_offered;
    default:
        return error_kind::other;
    }
}

// A file open in another program refuses to be replaced with an access
// denial, and to be opened with a sharing or lock violation.
bool may_pass(host_error error)
{
    return error.code == ERROR_ACCESS_DENIED || error.code == ERROR_SHARING_VIOLATION ||
           error.code == ERROR_LOCK_VIOLATION;
}

// The host keeps the command line as one string; the arguments are not used.
std::string command_line(int, char**)
{
    return utf8_text(GetCommandLineW());
}

name_rules host_name_rules()
{
    return name_rules::windows;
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

std::vector<std::string> files_matching(std::string_view pattern)
{
    struct folder_search {
        HANDLE handle;
        ~folder_search()
        {
            if (handle != INVALID_HANDLE_VALUE) {
                FindClose(handle);
            }
        }
    };
    WIN32_FIND_DATAW found;
    const folder_search search{FindFirstFileExW(wide_text(pattern).c_str(), FindExInfoBasic, &found,
                                                FindExSearchNameMatch, nullptr,
                                                FIND_FIRST_EX_LARGE_FETCH)};
    std::vector<std::string> names;
    if (search.handle == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names.push_back(utf8_text(found.cFileName));
        }
    } while (FindNextFileW(search.handle, &found));
    return names;
}

// File names match regardless of case here: the lowered name finds the
// listing as typed.
opened_listing open_listing(std::string_view, std::string_view lowered)
{
    // A directory cannot be opened without backup semantics, so it fails here.
    const HANDLE opened = CreateFileW(wide_text(lowered).c_str(), GENERIC_READ, share_all, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return {{}, std::string(lowered), last_error()};
    }
    return {owned_file(file_of(opened)), std::string(lowered), {}};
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

void close_file(file opened)
{
    CloseHandle(handle_of(opened));
}

host_error close_checked(file opened)
{
    return error_unless(CloseHandle(handle_of(opened)));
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
    return error_unless(FlushFileBuffers(handle_of(output)));
}

void close_folder(std::intptr_t handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

output_target find_output_target(std::string_view name, file listing)
{
    output_target target;
    const std::wstring path = wide_text(name);
    const std::size_t separator = path.find_last_of(L"\\/:");
    const std::size_t entry = separator == std::wstring::npos ? 0 : separator + 1;
    target.folder_path = utf8_text(path.substr(0, entry));
    target.entry_name = utf8_text(path.substr(entry));
    // Opened for its attributes alone, which neither breaks an oplock nor
    // meets another program's sharing mode. A directory cannot be opened
    // without backup semantics, so it fails here.
    const HANDLE existing = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            target.error = last_error();
        }
        return target;
    }
    if (same_file(existing, handle_of(listing))) {
        target.refused = refusal::leads_to_listing;
    } else {
        target.kind = GetFileType(existing) == FILE_TYPE_DISK ? target_kind::regular
                                                              : target_kind::special;
    }
    CloseHandle(existing);
    return target;
}

// Names in the folder are joined to its path: the host has no calls relative
// to a folder's handle.
opened_folder open_folder(const std::string& path)
{
    return {folder(-1, path), {}};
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

host_error keep_new_file(file created, bool unnamed, const folder&, std::string_view)
{
    if (unnamed) {
        return host_error{ERROR_NOT_SUPPORTED};
    }
    // Unchecked: a file system that never took the removal has nothing to
    // take back, and one that took it and keeps it removes the file at the
    // close, so that the move fails and the earlier file stays.
    set_removal_on_close(handle_of(created), false);
    return {};
}

// A converted file keeps no permission bits of its own here.
host_error set_permissions(file, unsigned)
{
    return {};
}

host_error replace_entry(const folder& place, std::string_view from, std::string_view to)
{
    return error_unless(MoveFileExW(entry_path(place, from).c_str(), entry_path(place, to).c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

host_error remove_entry(const folder& place, std::string_view name)
{
    return error_unless(DeleteFileW(entry_path(place, name).c_str()));
}

opened_file open_for_writing(const folder& place, std::string_view name)
{
    return opened_or_error(CreateFileW(entry_path(place, name).c_str(), GENERIC_WRITE, share_all,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

host_error lock_exclusively(file opened)
{
    OVERLAPPED start{};
    return error_unless(
        LockFileEx(handle_of(opened), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start));
}

host_error empty_file(file opened)
{
    LARGE_INTEGER start{};
    return error_unless(SetFilePointerEx(handle_of(opened), start, nullptr, FILE_BEGIN) &&
                        SetEndOfFile(handle_of(opened)));
}

// The host itself removes a new file that is not yet kept when the process
// ends, however it ends.
void remove_on_signal(const folder&, std::string_view) {}

void keep_on_signal() {}

std::uint32_t varying_number()
{
    static std::uint32_t calls = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::uint32_t>(GetCurrentProcessId()) * 2654435761u ^
           static_cast<std::uint32_t>(now.LowPart) ^ ++calls * 40503u;
}

void pause_milliseconds(unsigned milliseconds)
{
    Sleep(milliseconds);
}

// Windows sends no signal for a size limit or anything else a write meets.
void prepare_process() {}

void write_error(std::string_view message)
{
    write_standard_stream(STD_ERROR_HANDLE, message);
}

bool write_output(std::string_view text)
{
    return write_standard_stream(STD_OUTPUT_HANDLE, text);
}

console_facts console_state()
{
    DWORD mode = 0;
    DWORD processes[2];
    return console_facts{GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0,
                         GetConsoleProcessList(processes, 2)};
}

void wait_for_key()
{
    // The console itself, whatever standard input was redirected to.
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        return;
    }
    INPUT_RECORD record;
    DWORD count = 0;
    while (ReadConsoleInputW(input, &record, 1, &count) && count == 1 &&
           !(record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)) {
    }
    CloseHandle(input);
}

void end_process(int status)
{
    // A complete run ends at once; the failure path takes the ordinary exit.
    if (status == 0) {
        ExitProcess(0);
    }
    std::exit(status);
}

} // namespace platform
