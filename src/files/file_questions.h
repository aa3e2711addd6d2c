#pragma once

#include <string_view>

#include "platform/files_and_folders.h"

// What the rules ask of the file system, over one seam: the host answers
// them, and a test may answer them from a table of its own.
class file_questions {
public:
    virtual ~file_questions() = default;
    // The entry itself, a link not followed.
    virtual platform::entry_facts entry_at(std::string_view path) const = 0;
    // The folder `path` ("" for the current one).
    virtual platform::entry_facts folder_at(std::string_view path) const = 0;
    virtual platform::folder_entries entries_of(std::string_view path) const = 0;
    virtual platform::link_text read_link(std::string_view path) const = 0;
    // The user the process acts as.
    virtual unsigned user() const = 0;
};

// The answers of the host itself.
const file_questions& host_files();
