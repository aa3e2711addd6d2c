#pragma once

// Why the program itself refuses a file.
enum class refusal {
    none,
    leads_to_listing,
    // In a sticky folder that users other than its owner may write, what
    // neither the user nor the folder's owner owns is not followed, opened
    // or written through.
    other_users_link,
    other_users_fifo,
    other_users_file,
    // The file to be rewritten in place stayed locked by another program.
    held_locked,
    // Marked read-only, where the host keeps such a mark apart from the
    // permission bits.
    read_only,
};
