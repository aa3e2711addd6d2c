#include "program_runner.h"

// Pseudo-consoles came with Windows 10 1809.
#define NTDDI_VERSION 0x0A000006
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "support/file_bytes.h"
#include "support/utf8_paths.h"

namespace {

std::wstring wide_text(const std::string& text)
{
    const int size = static_cast<int>(text.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string utf8_text(const std::wstring& wide)
{
    const int size = static_cast<int>(wide.size());
    std::string text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size,
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), static_cast<int>(text.size()),
                        nullptr, nullptr);
    return text;
}

HANDLE inheritable_file(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Deleting shared too: a console host may hold the handles a little
    // longer than the program it served.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE console_output(BOOL inheritable)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, inheritable};
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts `program` and closes the standard handles handed to it.
PROCESS_INFORMATION start(const std::filesystem::path& directory,
                          const std::filesystem::path& program, const std::string& command_line,
                          DWORD creation_flags, STARTUPINFOW startup)
{
    std::wstring line = wide_text(command_line);
    PROCESS_INFORMATION process{};
    // The command line goes to the program exactly as written here.
    const bool started =
        CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE,
                       creation_flags, nullptr, directory.wstring().c_str(), &startup, &process);
    if (startup.dwFlags & STARTF_USESTDHANDLES) {
        CloseHandle(startup.hStdInput);
        CloseHandle(startup.hStdOutput);
        if (startup.hStdError != startup.hStdOutput) {
            CloseHandle(startup.hStdError);
        }
    }
    if (!started) {
        throw std::runtime_error("CreateProcessW failed");
    }
    return process;
}

// The exit status; a program still running after a minute is ended and
// counts as a failure, so that a test never hangs on one waiting for a key.
int wait_for_end(PROCESS_INFORMATION& process)
{
    const bool ended = WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 99);
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (!ended) {
        throw std::runtime_error("the program did not end within a minute");
    }
    return static_cast<int>(exit_code);
}

// What `output` shows: its lines without trailing blanks.
std::wstring screen_of(HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO information{};
    GetConsoleScreenBufferInfo(output, &information);
    std::wstring screen;
    std::wstring row(static_cast<std::size_t>(information.dwSize.X), L' ');
    for (SHORT y = 0; y < information.dwSize.Y; ++y) {
        DWORD count = 0;
        ReadConsoleOutputCharacterW(output, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                    &count);
        const std::wstring_view text(row.data(), count);
        screen.append(text.substr(0, text.find_last_not_of(L' ') + 1)).append(L"\n");
    }
    return screen.substr(0, screen.find_last_not_of(L'\n') + 1);
}

std::wstring console_screen()
{
    const HANDLE output = console_output(FALSE);
    std::wstring screen = screen_of(output);
    CloseHandle(output);
    return screen;
}

// Closes a handle however the run ends.
struct owned_handle {
    explicit owned_handle(HANDLE value) : handle(value) {}
    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;
    ~owned_handle()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    const HANDLE handle;
};

// Leaves the console attached to again however the run ends.
struct leaves_console_at_end {
    leaves_console_at_end() = default;
    leaves_console_at_end(const leaves_console_at_end&) = delete;
    leaves_console_at_end& operator=(const leaves_console_at_end&) = delete;
    ~leaves_console_at_end() { FreeConsole(); }
};

void press_key(HANDLE input)
{
    INPUT_RECORD key{};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.bKeyDown = TRUE;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.uChar.UnicodeChar = L' ';
    DWORD written = 0;
    WriteConsoleInputW(input, &key, 1, &written);
}

// Waits for the started `process` to show the prompt on `output` or end,
// presses a key on `input`, and gives what the console showed.
console_run answered_at_prompt(PROCESS_INFORMATION& process, HANDLE output, HANDLE input)
{
    // The prompt shows only once the program has decided to wait; a program
    // that does not wait ends without it. A minute bounds a program that
    // does neither, as for every run.
    const std::wstring prompt = L"Press any key to close this window.";
    const ULONGLONG deadline = GetTickCount64() + 60'000;
    while (screen_of(output).find(prompt) == std::wstring::npos &&
           WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT &&
           GetTickCount64() < deadline) {
    }
    console_run run;
    run.waited_for_key = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    run.screen = utf8_text(screen_of(output));
    press_key(input);
    run.status = wait_for_end(process);
    return run;
}

} // namespace

std::filesystem::path converter_program()
{
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    return std::filesystem::path(std::wstring(module, length)).parent_path() / CHAN2MML_PROGRAM;
}

program_run run_command_line(const std::filesystem::path& directory,
                             const std::filesystem::path& program, const std::string& command_line,
                             started_console console)
{
    // A name of its own for each run, as a file removed while still open
    // keeps its name until it is closed.
    static int run_count = 0;
    const std::filesystem::path capture = std::filesystem::temp_directory_path() /
        ("chan2mml_capture_" + std::to_string(GetCurrentProcessId()) + "_" +
         std::to_string(++run_count));
    const std::wstring output_path = capture.wstring() + L".out";
    const std::wstring error_path = capture.wstring() + L".err";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable_file(output_path, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable_file(error_path, GENERIC_WRITE, CREATE_ALWAYS);
    const DWORD flags = console == started_console::none ? DETACHED_PROCESS
        : console == started_console::hidden             ? CREATE_NO_WINDOW
                                                         : 0;
    PROCESS_INFORMATION process = start(directory, program, command_line, flags, startup);
    program_run run;
    run.status = wait_for_end(process);
    run.standard_output = take_file_bytes(output_path);
    run.standard_error = take_file_bytes(error_path);
    return run;
}

console_run run_in_shared_console(const std::filesystem::path& directory,
                                  const std::string& command_line)
{
    FreeConsole();
    if (!AllocConsole()) {
        throw std::runtime_error("AllocConsole failed");
    }
    const leaves_console_at_end attached;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = console_output(TRUE);
    startup.hStdError = startup.hStdOutput;
    PROCESS_INFORMATION process = start(directory, converter_program(), command_line, 0, startup);
    console_run run;
    run.status = wait_for_end(process);
    run.screen = utf8_text(console_screen());
    return run;
}

console_run run_in_own_console(const std::filesystem::path& directory,
                               const std::string& command_line)
{
    // The program decides whether to wait from the processes in its console,
    // so this one makes a console, keeps handles to its screen and input,
    // starts the program in it held at its start, and leaves the console
    // before the program runs: the program has it to itself, as one started
    // from Explorer has, and its screen is read through the handles kept.
    FreeConsole();
    if (!AllocConsole()) {
        throw std::runtime_error("AllocConsole failed");
    }
    const owned_handle output{console_output(FALSE)};
    const owned_handle input{CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    PROCESS_INFORMATION process;
    {
        const leaves_console_at_end attached;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        process = start(directory, converter_program(), command_line, CREATE_SUSPENDED, startup);
    }
    ResumeThread(process.hThread);
    return answered_at_prompt(process, output.handle, input.handle);
}

console_run run_in_pseudo_console(const std::filesystem::path& directory,
                                  const std::string& command_line)
{
    // The terminal's side: it writes keys into one pipe and reads what the
    // console shows from the other, which is drained here until the
    // console goes.
    HANDLE keys_read = nullptr;
    HANDLE keys_write = nullptr;
    HANDLE shown_read = nullptr;
    HANDLE shown_write = nullptr;
    if (!CreatePipe(&keys_read, &keys_write, nullptr, 0) ||
        !CreatePipe(&shown_read, &shown_write, nullptr, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    const owned_handle keys{keys_write};
    const owned_handle shown{shown_read};
    HPCON console = nullptr;
    const HRESULT created = CreatePseudoConsole(COORD{80, 25}, keys_read, shown_write, 0, &console);
    CloseHandle(keys_read);
    CloseHandle(shown_write);
    if (FAILED(created)) {
        throw std::runtime_error("CreatePseudoConsole failed");
    }
    std::thread drain([&] {
        char bytes[4096];
        DWORD count = 0;
        while (ReadFile(shown.handle, bytes, sizeof bytes, &count, nullptr) && count > 0) {
        }
    });
    struct closes_console {
        HPCON console;
        std::thread& drain;
        ~closes_console()
        {
            ClosePseudoConsole(console);
            drain.join();
        }
    } const closed{console, drain};

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> list(size);
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                   sizeof console, nullptr, nullptr)) {
        throw std::runtime_error("the pseudo-console attribute could not be set");
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;

    // Windows gives a program in a pseudo-console the console's handles as
    // its standard ones, wine gives it none. So a first program in it,
    // waiting on a pipe, lets this one open the console's screen and input
    // for the converter's standard handles, and ends before the converter
    // starts, which then has the console to itself as under a terminal.
    HANDLE holder_input = nullptr;
    HANDLE holder_release = nullptr;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&holder_input, &holder_release, &inherit, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(holder_release, HANDLE_FLAG_INHERIT, 0);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = holder_input;
    startup.StartupInfo.hStdOutput = inheritable_file(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
    startup.StartupInfo.hStdError = startup.StartupInfo.hStdOutput;
    wchar_t system_folder[MAX_PATH];
    GetSystemDirectoryW(system_folder, MAX_PATH);
    const std::wstring holder_program = std::wstring(system_folder) + L"\\find.exe";
    std::wstring holder_line = L"find.exe x";
    PROCESS_INFORMATION holder{};
    const bool holder_started = CreateProcessW(holder_program.c_str(), holder_line.data(), nullptr,
                                               nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                               nullptr, &startup.StartupInfo, &holder);
    CloseHandle(holder_input);
    CloseHandle(startup.StartupInfo.hStdOutput);
    if (!holder_started) {
        CloseHandle(holder_release);
        throw std::runtime_error("CreateProcessW failed");
    }
    FreeConsole();
    bool attached = false;
    for (int tried = 0; tried < 6000 && !(attached = AttachConsole(holder.dwProcessId)); ++tried) {
        Sleep(10);
    }
    owned_handle output{attached ? console_output(TRUE) : INVALID_HANDLE_VALUE};
    SECURITY_ATTRIBUTES inherit_input{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    owned_handle input{attached ? CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit_input,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                : INVALID_HANDLE_VALUE};
    FreeConsole();
    CloseHandle(holder_release);
    wait_for_end(holder);
    if (output.handle == INVALID_HANDLE_VALUE || input.handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("the pseudo-console could not be reached");
    }

    startup.StartupInfo.hStdInput = input.handle;
    startup.StartupInfo.hStdOutput = output.handle;
    startup.StartupInfo.hStdError = output.handle;
    std::wstring line = wide_text(command_line);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(converter_program().wstring().c_str(), line.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, directory.wstring().c_str(),
                        &startup.StartupInfo, &process)) {
        throw std::runtime_error("CreateProcessW failed");
    }
    console_run run = answered_at_prompt(process, output.handle, input.handle);
    DeleteProcThreadAttributeList(attributes);
    return run;
}

int run_in_unseen_console(const std::filesystem::path& directory, const std::string& command_line,
                          unseen_console how)
{
    // No standard handles are handed on: the program writes to the console.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    DWORD flags = CREATE_NO_WINDOW;
    if (how == unseen_console::hidden_window) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        flags = CREATE_NEW_CONSOLE;
    }
    PROCESS_INFORMATION process =
        start(directory, converter_program(), command_line, flags, startup);
    return wait_for_end(process);
}

program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments)
{
    // Written the way a shell would start it: the program in quotes, then the
    // arguments behind single spaces.
    const std::filesystem::path program = converter_program();
    std::string command_line = "\"";
    command_line.append(native_utf8(program)).append("\"");
    for (const std::string& argument : arguments) {
        command_line.append(" ").append(argument);
    }
    return run_command_line(directory, program, command_line);
}
