#include "platform/platform.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "text/text_operations.h"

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

void write_console(HANDLE console, std::wstring_view text)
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
            return;
        }
        text.remove_prefix(written);
    }
}

} // namespace

// The host keeps the command line as one string; the arguments are not used.
std::string command_line(int, char**)
{
    return utf8_text(GetCommandLineW());
}

std::vector<std::string> command_names(int, char**)
{
    return windows_arguments(command_tail(utf8_text(GetCommandLineW())));
}

std::string file_name_as_written(std::string_view name)
{
    std::string file_name(name);
    std::erase(file_name, '"');
    // The host drops blanks at the end of a name when it opens it; dropped
    // here too, the converted file is named after the file really read.
    file_name.erase(file_name.find_last_not_of(' ') + 1);
    return file_name;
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

std::optional<output_file> create_output(std::string_view name, file listing)
{
    std::string path(name);
    // Opened without truncation first: if the name leads to the listing,
    // emptying it would lose the listing.
    const HANDLE opened = CreateFileW(wide_text(path).c_str(), GENERIC_WRITE | DELETE, share_all,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const bool disk_file = GetFileType(opened) == FILE_TYPE_DISK;
    if (same_file(opened, handle_of(listing)) || (disk_file && !empty_file(opened))) {
        CloseHandle(opened);
        return std::nullopt;
    }
    return output_file{file_of(opened), std::move(path)};
}

bool write_output(output_file output, std::string_view bytes)
{
    const HANDLE opened = handle_of(output.handle);
    const bool disk_file = GetFileType(opened) == FILE_TYPE_DISK;
    const bool written = write_all(opened, bytes);
    if (!written && disk_file) {
        // Removes the very file that was opened, whatever its path now leads to.
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        empty_file(opened);
        SetFileInformationByHandle(opened, FileDispositionInfo, &disposition, sizeof disposition);
    }
    const bool closed = CloseHandle(opened) != 0;
    return written && closed;
}

void write_error(std::string_view message)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode)) {
        // A console shows UTF-16 text as it is; bytes written to it would be
        // read in its own code page, which is seldom UTF-8.
        write_console(error, wide_text(message));
    } else {
        write_all(error, message);
    }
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
