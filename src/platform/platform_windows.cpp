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

bool empty_file(HANDLE opened)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(opened, start, nullptr, FILE_BEGIN) && SetEndOfFile(opened);
}

bool write_all(HANDLE output, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(output, bytes.data(), call_size(bytes.size()), &written, nullptr) ||
            written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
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

// The directory part of `path` with its final separator; empty for a bare name.
std::wstring directory_part(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// A name for the new file, in the same directory as `path`: the converted
// file's own name, cut short where needed to keep within the longest name a
// directory entry may have, then a mark saying what the file is and a part
// that differs from run to run and from attempt to attempt.
std::wstring temporary_path(const std::wstring& path, unsigned attempt)
{
    constexpr std::wstring_view mark = L".partial-";
    constexpr std::size_t unique_digits = 8;
    constexpr std::size_t longest_name = 255;
    const std::wstring directory = directory_part(path);
    const std::size_t name_size = path.size() - directory.size();
    std::size_t kept = std::min(name_size, longest_name - mark.size() - unique_digits);
    // Never between the two halves of a surrogate pair.
    if (kept < name_size && kept > 0 && IS_HIGH_SURROGATE(path[directory.size() + kept - 1])) {
        --kept;
    }
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint32_t unique = static_cast<std::uint32_t>(GetCurrentProcessId()) * 2654435761u ^
                           static_cast<std::uint32_t>(now.LowPart) ^ attempt * 40503u;
    std::wstring name = directory + path.substr(directory.size(), kept) + std::wstring(mark);
    for (std::size_t digit = 0; digit < unique_digits; ++digit, unique >>= 4) {
        name += L"0123456789abcdef"[unique & 15];
    }
    return name;
}

// Where the directory admits no new file, the existing file is rewritten in
// place; if that fails it is left empty rather than half written.
output_result write_in_place(HANDLE existing, std::string_view bytes)
{
    if (!empty_file(existing)) {
        return output_result::cannot_open;
    }
    if (write_all(existing, bytes) && FlushFileBuffers(existing)) {
        return output_result::written;
    }
    empty_file(existing);
    return output_result::cannot_write;
}

// Writes `bytes` to a new file beside `path` and moves it over `path`.
// `existing` is the file at `path`, open for writing, or INVALID_HANDLE_VALUE
// when there is none; it is closed before the move, which a handle still open
// on the file replaced could refuse.
output_result write_by_rename(const std::wstring& path, HANDLE existing, std::string_view bytes)
{
    // Tried under a few names, in case stray files of killed runs hold some.
    constexpr unsigned attempts = 100;
    std::wstring temporary;
    HANDLE opened = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    for (unsigned attempt = 0; opened == INVALID_HANDLE_VALUE && attempt < attempts; ++attempt) {
        temporary = temporary_path(path, attempt);
        opened = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        error = GetLastError();
        if (opened == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
            error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (opened == INVALID_HANDLE_VALUE) {
        const output_result result = existing != INVALID_HANDLE_VALUE &&
                                             error == ERROR_ACCESS_DENIED
                                         ? write_in_place(existing, bytes)
                                         : output_result::cannot_open;
        if (existing != INVALID_HANDLE_VALUE) {
            CloseHandle(existing);
        }
        return result;
    }
    if (existing != INVALID_HANDLE_VALUE) {
        CloseHandle(existing);
    }
    const bool complete = write_all(opened, bytes) && FlushFileBuffers(opened);
    if (CloseHandle(opened) && complete &&
        MoveFileExW(temporary.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return output_result::written;
    }
    DeleteFileW(temporary.c_str());
    return output_result::cannot_write;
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
    return write_all(stream, text);
}

} // namespace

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

// File names match regardless of case here, so the host finds the listing.
std::optional<file> open_listing(std::string_view name)
{
    // A directory cannot be opened without backup semantics, so it fails here.
    const HANDLE opened = CreateFileW(wide_text(name).c_str(), GENERIC_READ, share_all, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    return file_of(opened);
}

std::ptrdiff_t read_file(file input, std::span<char> buffer)
{
    DWORD count = 0;
    if (ReadFile(handle_of(input), buffer.data(), call_size(buffer.size()), &count, nullptr)) {
        return static_cast<std::ptrdiff_t>(count);
    }
    // A pipe whose writer has gone reports its end as this error.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

void close_file(file opened)
{
    CloseHandle(handle_of(opened));
}

output_result write_converted_file(std::string_view name, file listing, std::string_view bytes)
{
    const std::wstring path = wide_text(name);
    // Opened without truncation or creation, to learn what stands at the name.
    // A directory cannot be opened without backup semantics, so it fails here.
    const HANDLE existing = CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND
                   ? write_by_rename(path, INVALID_HANDLE_VALUE, bytes)
                   : output_result::cannot_open;
    }
    if (same_file(existing, handle_of(listing))) {
        CloseHandle(existing);
        return output_result::cannot_open;
    }
    if (GetFileType(existing) != FILE_TYPE_DISK) {
        const bool written = write_all(existing, bytes);
        return CloseHandle(existing) && written ? output_result::written
                                                : output_result::cannot_write;
    }
    return write_by_rename(path, existing, bytes);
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
