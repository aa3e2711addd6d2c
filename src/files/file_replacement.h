#pragma once

#include <string_view>

#include "files/output_target.h"
#include "files/refusal.h"
#include "platform/host_errors.h"

enum class replacement_result {
    written,
    // Nothing was written: the name cannot be created or opened, is refused,
    // or is a directory.
    cannot_open,
    // Writing, flushing or putting the file in place failed.
    cannot_write,
};

struct replacement_outcome {
    replacement_result result = replacement_result::written;
    // Why not: what the host said, or the program's own refusal.
    platform::host_error error;
    refusal refused = refusal::none;
};

// Writes `bytes` as the file `target` found (find_output_target), or refuses
// as it says. A regular file, existing or new, is written to a new file
// beside it that takes its place in one step once it is complete and on the
// disk, so a failure, a signal or a power cut leaves the earlier file whole;
// the new one keeps the earlier one's permission bits (only those of the
// user's own file with one name) and is readable by no one else before it
// has them. A
// symbolic link at the name stays, and the file it leads to is replaced. A
// device, FIFO or other special file is written directly. Where the folder
// admits no new file, an existing file is rewritten in place, one run at a
// time, waiting a while at most for another program's lock.
replacement_outcome replace_file(const output_target& target, std::string_view bytes);
