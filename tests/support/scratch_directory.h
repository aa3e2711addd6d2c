#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "support/utf8_paths.h"

// A fresh directory under the system's temporary folder, removed with all it
// holds when this goes, even where a test took away its write permission.
class scratch_directory {
public:
    scratch_directory()
    {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
            ("chan2mml_test_" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }

    ~scratch_directory()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The path of `file` in it, as UTF-8 with '/' between its parts, as the
    // program's own names are.
    std::string name(const std::string& file) const { return utf8_text(path_ / file); }

    void write(const std::string& file, const std::string& bytes) const
    {
        std::ofstream(path_ / file, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path path_;
};
