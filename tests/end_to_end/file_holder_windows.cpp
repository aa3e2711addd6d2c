// Holds a file open as another program would (an editor, a virus scanner, a
// sync tool), until its standard input closes:
//   file_holder SHARING PATH
// SHARING is the sharing mode, as a number. Writes "held" to standard output
// once the file is open; ends with status 1 when it cannot be opened.
#include <windows.h>

#include <cstdlib>
#include <cwchar>

int main()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) {
        return 2;
    }
    const DWORD sharing = static_cast<DWORD>(std::wcstoul(arguments[1], nullptr, 10));
    const HANDLE held = CreateFileW(arguments[2], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held", 4, &written, nullptr);
    char byte;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read > 0) {
    }
    CloseHandle(held);
    return 0;
}
