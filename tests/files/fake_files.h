/*
 * Answers file system questions from maps that a test fills in, so the host's own files play no
 * part. Paths are matched as exact strings, without normalizing, and one absent from the table
 * gets a default entry_facts. A folder is listed by its prefix: empty for the current folder,
 * otherwise ending in a slash.
 */
#pragma once

#include <map>
#include <string>

#include "files/file_questions.h"

// A file system in a table: each path and what stands there; a folder's
// entries are the paths just below it.
class fake_files : public file_questions {
public:
    std::map<std::string, platform::entry_facts> entries;
    std::map<std::string, std::string> links;
    // Folders whose listing breaks off with this error.
    std::map<std::string, platform::host_error> listing_errors;
    unsigned user_number = 1000;

    platform::entry_facts entry_at(std::string_view path) const override
    {
        const auto found = entries.find(std::string(path));
        return found == entries.end() ? platform::entry_facts{} : found->second;
    }
    platform::entry_facts folder_at(std::string_view path) const override
    {
        // "a/" is looked up as "a" and an empty path as ".", so the current folder has facts only
        // if the table holds ".".
        std::string name(path);
        if (!name.empty() && name.back() == '/') {
            name.pop_back();
        }
        return entry_at(name.empty() ? "." : name);
    }
    platform::folder_entries entries_of(std::string_view path) const override
    {
        const std::string folder(path);
        platform::folder_entries listed{true, {".", ".."}, {}};
        for (const auto& [name, facts] : entries) {
            // For "a/", the path "a/b" is listed as "b", while "a/b/c" is left out for its further
            // slash.
            if (name.size() > folder.size() && name.starts_with(folder) &&
                name.find('/', folder.size()) == std::string::npos && name != ".") {
                listed.names.push_back(name.substr(folder.size()));
            }
        }
        // The names are kept beside the error; the key must equal the prefix, slash included.
        const auto failed = listing_errors.find(folder);
        if (failed != listing_errors.end()) {
            listed.error = failed->second;
        }
        return listed;
    }
    platform::link_text read_link(std::string_view path) const override
    {
        const auto found = links.find(std::string(path));
        return found == links.end() ? platform::link_text{{}, platform::host_error{22}}
                                    : platform::link_text{found->second, {}};
    }
    unsigned user() const override { return user_number; }
};
