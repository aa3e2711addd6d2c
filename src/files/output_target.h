#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_questions.h"
#include "files/name_rules.h"
#include "files/refusal.h"
#include "platform/files_and_folders.h"

// What stands at the converted file's name, once any chain of links is
// followed.
enum class target_kind {
    missing,
    regular,
    // A device, FIFO or other special file, written directly.
    special,
};

struct output_target {
    target_kind kind = target_kind::missing;
    // The folder of the entry at the end of the chain, and the entry's name.
    std::string folder_path;
    std::string entry_name;
    // The bits the new file takes from a regular file there, or nothing when
    // it gets those of any new file.
    std::optional<unsigned> permissions;
    // The regular file there is marked read-only, which no replacement on
    // the host passes.
    bool read_only = false;
    // The regular file there is marked hidden, a mark the new file keeps.
    bool hidden = false;
    refusal refused = refusal::none;
    platform::host_error error;
};

// Follows the links at `path`, each within the folder that holds it, and
// refuses what is not to be written there: the listing itself (`listing`
// holds its facts), and in a shared folder what another user left at any
// link of the chain.
output_target find_output_target(const file_questions& files, name_rules rules,
                                 std::string_view path, const platform::entry_facts& listing);
