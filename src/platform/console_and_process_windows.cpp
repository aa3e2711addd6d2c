#include "platform/console_and_process.h"

#include <algorithm>
#include <cstdlib>

#include "platform/files_and_folders.h"
#include "platform/windows_calls.h"

namespace platform {

namespace {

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

bool write_standard_stream(DWORD which, std::string_view text)
{
    const HANDLE stream = GetStdHandle(which);
    DWORD mode = 0;
    if (GetConsoleMode(stream, &mode)) {
        // A console shows UTF-16 text as it is; bytes written to it would be
        // read in its own code page, which is seldom UTF-8.
        return write_console(stream, windows::wide_text(text));
    }
    return !write_file(windows::file_of(stream), text);
}

} // namespace

// The host keeps the command line as one string; the arguments are not used.
std::string command_line(int, char**)
{
    return windows::utf8_text(GetCommandLineW());
}

// Windows sends no signal for a size limit or anything else a write meets.
void prepare_process()
{
}

void write_error(std::string_view message)
{
    write_standard_stream(STD_ERROR_HANDLE, message);
}

bool write_output(std::string_view text)
{
    return write_standard_stream(STD_OUTPUT_HANDLE, text);
}

bool error_on_console()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::size_t attached_processes()
{
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2);
}

console_window console_window_facts()
{
    console_window facts;
    const HWND window = GetConsoleWindow();
    if (window == nullptr) {
        return facts;
    }
    facts.exists = true;
    STARTUPINFOW startup;
    GetStartupInfoW(&startup);
    facts.started_hidden =
        (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow == SW_HIDE;
    // Found when asked, not imported: loading the window library costs every
    // run its start-up, and only a run that may pause asks.
    const HMODULE windows = LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (windows == nullptr) {
        return facts;
    }
    using is_window_visible = BOOL(WINAPI*)(HWND);
    const auto visible = reinterpret_cast<is_window_visible>(
        reinterpret_cast<void*>(GetProcAddress(windows, "IsWindowVisible")));
    facts.shown = visible != nullptr && visible(window);
    FreeLibrary(windows);
    return facts;
}

void wait_for_key()
{
    // The console itself, whatever standard input was redirected to.
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
