#include "platform/host_errors.h"

#include "platform/windows_calls.h"

namespace platform {

std::string error_reason(host_error error)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the host allocates the message and stores its address in `text`, hence
    // the cast; LocalFree must release it once copied. Inserts are ignored because no arguments
    // are passed for them.
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (size == 0) {
        return "error " + std::to_string(error.code);
    }
    std::wstring reason(text, size);
    LocalFree(text);
    // If nothing but these characters is left, npos + 1 wraps to 0 and the whole text is erased.
    reason.erase(reason.find_last_not_of(L" .\r\n") + 1);
    return windows::utf8_text(reason);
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
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return error_kind::missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return error_kind::in_use;
    default:
        return error_kind::other;
    }
}

// No permission bits are ever set here.
bool stores_no_permissions(host_error)
{
    return false;
}

host_error is_a_folder_error()
{
    // The error CreateFileW gives for a directory opened without backup semantics.
    return host_error{ERROR_ACCESS_DENIED};
}

// The host refuses a folder opened as a file with an access denial, which
// open_for_reading tells apart as this.
host_error folder_to_read_error()
{
    return host_error{ERROR_DIRECTORY};
}

bool is_folder_to_read(host_error error)
{
    return error.code == ERROR_DIRECTORY;
}

host_error name_too_long_error()
{
    return host_error{ERROR_FILENAME_EXCED_RANGE};
}

bool is_name_too_long(host_error error)
{
    return error.code == ERROR_FILENAME_EXCED_RANGE;
}

host_error too_many_links_error()
{
    return host_error{ERROR_CANT_RESOLVE_FILENAME};
}

host_error no_entry_error()
{
    return host_error{ERROR_FILE_NOT_FOUND};
}

void close_file(file opened)
{
    CloseHandle(windows::handle_of(opened));
}

host_error close_checked(file opened)
{
    return windows::error_unless(CloseHandle(windows::handle_of(opened)));
}

std::wstring windows::wide_text(std::string_view text)
{
    // The conversion call rejects a length of zero, so empty text is answered first.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The first call only measures. As the length is passed explicitly, no terminating null is
    // counted or written.
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
    return wide;
}

std::string windows::utf8_text(std::wstring_view wide)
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

} // namespace platform
