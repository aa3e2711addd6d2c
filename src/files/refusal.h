#pragma once

// Why the program itself refuses a file.
enum class refusal {
    none,
    leads_to_listing,
    // In a folder that someone other than the user and root may write, what
    // neither the user nor root owns is not followed, opened or written
    // through (shared_folders.h).
    other_users_link,
    other_users_fifo,
    other_users_device,
    other_users_file,
    // The file to be rewritten in place stayed locked by another program.
    held_locked,
    // Marked read-only, where the host keeps such a mark apart from the
    // permission bits.
    read_only,
};
