#include "end_to_end/program_runner.h"

#include <windows.h>

#include <stdexcept>

#include "file_bytes.h"

namespace {

HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.string().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::filesystem::path converter_program()
{
    char module[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    return std::filesystem::path(std::string(module, length)).parent_path() / CHAN2MML_PROGRAM;
}

program_run run_command_line(const std::filesystem::path& directory,
                             const std::filesystem::path& program, std::string command_line)
{
    const std::filesystem::path capture = std::filesystem::temp_directory_path() /
                                          ("chan2mml_capture_" + std::to_string(GetCurrentProcessId()));
    const std::filesystem::path output_path = capture.string() + ".out";
    const std::filesystem::path error_path = capture.string() + ".err";

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritable_file(output_path, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable_file(error_path, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    // The command line goes to the program exactly as written here.
    const bool started = CreateProcessA(program.string().c_str(), command_line.data(), nullptr,
                                        nullptr, TRUE, 0, nullptr, directory.string().c_str(),
                                        &startup, &process);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) {
        throw std::runtime_error("CreateProcessA failed");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    program_run run;
    run.status = static_cast<int>(exit_code);
    run.standard_output = take_file_bytes(output_path);
    run.standard_error = take_file_bytes(error_path);
    return run;
}

program_run run_converter_program(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments)
{
    // Written the way a shell would start it: the program in quotes, then the
    // arguments behind single spaces.
    const std::filesystem::path program = converter_program();
    std::string command_line = "\"";
    command_line.append(program.string()).append("\"");
    for (const std::string& argument : arguments) {
        command_line.append(" ").append(argument);
    }
    return run_command_line(directory, program, command_line);
}
