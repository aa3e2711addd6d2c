#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The same, removing the file afterwards.
inline std::string take_file_bytes(const std::filesystem::path& path)
{
    std::string bytes = file_bytes(path);
    std::filesystem::remove(path);
    return bytes;
}
