#pragma once

#include <filesystem>
#include <string>

// A path as UTF-8 bytes, whatever the host's own encoding of names.

inline std::string utf8_bytes(const std::u8string& text)
{
    return {text.begin(), text.end()};
}

// With '/' between its parts, as the program's own names are.
inline std::string utf8_text(const std::filesystem::path& path)
{
    return utf8_bytes(path.generic_u8string());
}

// With the host's own separators, as a command line has it.
inline std::string native_utf8(const std::filesystem::path& path)
{
    return utf8_bytes(path.u8string());
}
