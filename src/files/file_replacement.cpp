#include "files/file_replacement.h"

#include <optional>
#include <string>

#include "files/lock_wait.h"
#include "files/retries.h"
#include "files/temporary_files.h"
#include "platform/files_and_folders.h"
#include "platform/replacement_calls.h"

namespace {

using platform::error_kind;
using platform::host_error;
using result = replacement_result;

replacement_outcome failed(result kind, host_error error)
{
    return {kind, error, refusal::none};
}

// Tried again while another program may let go of the file.
template <typename Call>
auto retried_while_in_use(Call call)
{
    return retried_while(call, replacement_may_pass);
}

struct error_only {
    host_error error;
};

struct taken_name {
    std::string name;
    host_error error;
};

// Makes a new file for `entry` by `make` at the first of its temporary names
// that is free in `place`: the fixed ones in turn, then unforeseen ones. Each
// is to be removed on a signal from before its file exists, so that no moment
// is left in which a signal could leave it behind.
template <typename Make>
taken_name make_at_free_name(const platform::folder& place, std::string_view entry, Make make)
{
    host_error error;
    for (unsigned attempt = 0; attempt < temporary_names + unforeseen_names; ++attempt) {
        std::string name = attempt < temporary_names ? temporary_name(entry, attempt)
                                                     : unforeseen_temporary_name(entry);
        if (name.empty()) {
            break;
        }
        platform::remove_on_signal(place, name);
        error = make(name);
        if (!error) {
            return {std::move(name), {}};
        }
        platform::keep_on_signal();
        if (platform::kind_of(error) != error_kind::exists) {
            break;
        }
    }
    return {{}, error};
}

// A new file in a folder that is removed again unless it is kept: by the
// host when it has no name yet or when the process ends, by this otherwise.
class new_file {
public:
    new_file(const platform::folder& place, platform::owned_file opened, std::string name)
        : place_(place), opened_(std::move(opened)), name_(std::move(name))
    {
    }
    new_file(const new_file&) = delete;
    new_file& operator=(const new_file&) = delete;
    ~new_file()
    {
        if (!name_.empty() && !kept_) {
            opened_ = platform::owned_file();
            platform::remove_entry(place_, name_);
        }
        platform::keep_on_signal();
    }

    platform::file get() const { return opened_.get(); }

    // Puts the file, complete and on the disk, in the place of `entry`.
    host_error keep(std::string_view entry)
    {
        if (name_.empty()) {
            if (const host_error error = name_unnamed(entry)) {
                return error;
            }
        } else {
            platform::keep_named_file(opened_.get());
        }
        // The lock stays until the file is in place: a later run must not
        // take it for one that a run which ended left behind.
        const platform::owned_file lock = platform::lock_keeper(opened_.get());
        if (const host_error error = platform::close_checked(opened_.release())) {
            return error;
        }
        const error_only replaced = retried_while_in_use(
            [&] { return error_only{platform::replace_entry(place_, name_, entry)}; });
        kept_ = !replaced.error;
        if (platform::kind_of(replaced.error) == error_kind::access_denied) {
            // The host words a file held open elsewhere as a plain denial;
            // asking for the access the replacement needs tells the two apart.
            if (const host_error held = platform::open_for_removal(place_, entry);
                held_by_another_program(held)) {
                return held;
            }
        }
        return replaced.error;
    }

private:
    host_error name_unnamed(std::string_view entry)
    {
        taken_name taken = make_at_free_name(place_, entry, [&](const std::string& name) {
            return platform::name_unnamed_file(opened_.get(), place_, name);
        });
        name_ = std::move(taken.name);
        return taken.error;
    }

    const platform::folder& place_;
    platform::owned_file opened_;
    // Empty while the file has no name.
    std::string name_;
    bool kept_ = false;
};

struct created_file {
    std::optional<new_file> created;
    host_error error;
};

// Locked at once, so that a later run can tell it from what a run that
// ended left behind; a file system without locks leaves it unlocked, and so
// never removed by another run.
created_file create_new_file(const platform::folder& place, std::string_view entry,
                             unsigned permissions)
{
    platform::opened_file unnamed = platform::create_unnamed_file(place, permissions);
    if (unnamed.opened) {
        platform::try_lock(unnamed.opened.get());
        return {std::optional<new_file>(std::in_place, place, std::move(unnamed.opened), ""), {}};
    }
    if (platform::kind_of(unnamed.error) != error_kind::not_offered) {
        return {std::nullopt, unnamed.error};
    }
    platform::opened_file named;
    taken_name taken = make_at_free_name(place, entry, [&](const std::string& name) {
        named = platform::create_named_file(place, name, permissions);
        return named.error;
    });
    if (!named.opened) {
        return {std::nullopt, taken.error};
    }
    platform::try_lock(named.opened.get());
    return {std::optional<new_file>(std::in_place, place, std::move(named.opened),
                                    std::move(taken.name)),
            {}};
}

host_error write_and_flush(platform::file output, std::string_view bytes)
{
    if (const host_error error = platform::write_file(output, bytes)) {
        return error;
    }
    return platform::flush_file(output);
}

replacement_outcome write_special_file(const platform::folder& place, std::string_view entry,
                                       std::string_view bytes)
{
    platform::opened_file output = platform::open_for_writing(place, entry);
    if (!output.opened) {
        return failed(result::cannot_open, output.error);
    }
    host_error error = platform::write_file(output.opened.get(), bytes);
    const host_error closed = platform::close_checked(output.opened.release());
    error = error ? error : closed;
    return error ? failed(result::cannot_write, error) : replacement_outcome{};
}

// Under a lock, so that runs overlapping here each write a whole file in
// turn; a rewrite that fails leaves the file empty rather than half written,
// and one that never gets the lock leaves it as it was.
replacement_outcome rewrite_in_place(const platform::folder& place, std::string_view entry,
                                     std::string_view bytes)
{
    platform::opened_file output =
        retried_while_in_use([&] { return platform::open_for_writing(place, entry); });
    if (!output.opened) {
        return failed(result::cannot_open, output.error);
    }
    const platform::file existing = output.opened.get();
    // Programs lock files in two ways that know nothing of each other: the
    // run waits for both.
    const platform::lock_result locked = wait_for_lock(
        [&] {
            const platform::lock_result whole = platform::try_lock(existing);
            return whole.state == platform::lock_state::taken ? platform::try_record_lock(existing)
                                                              : whole;
        },
        platform::steady_milliseconds, platform::pause_milliseconds);
    if (locked.state == platform::lock_state::held) {
        return {result::cannot_write, {}, refusal::held_locked};
    }
    if (locked.state == platform::lock_state::failed) {
        return failed(result::cannot_open, locked.error);
    }
    if (const host_error error = platform::empty_file(existing)) {
        return failed(result::cannot_open, error);
    }
    if (const host_error error = write_and_flush(existing, bytes)) {
        platform::empty_file(existing);
        return failed(result::cannot_write, error);
    }
    if (const host_error error = platform::close_checked(output.opened.release())) {
        return failed(result::cannot_write, error);
    }
    return {};
}

// A new file written and put in the place of the target's entry. One that
// takes another's bits is private until it has them, unless `exact`; a file
// system that refuses or ignores a change of bits keeps those a file is made
// with, and there the file is made again with the earlier one's, exactly.
replacement_outcome write_new_file(const platform::folder& place, const output_target& target,
                                   std::string_view bytes, bool exact)
{
    // A new converted file gets 0666 less the umask, as any new file does.
    const unsigned bits = !target.permissions ? 0666 : exact ? *target.permissions : 0600;
    std::optional<platform::exact_permissions> unmasked;
    if (exact) {
        unmasked.emplace();
    }
    created_file created = create_new_file(place, target.entry_name, bits);
    unmasked.reset();
    if (!created.created) {
        if (target.kind == target_kind::regular &&
            platform::kind_of(created.error) == error_kind::access_denied) {
            return rewrite_in_place(place, target.entry_name, bytes);
        }
        return failed(result::cannot_open, created.error);
    }
    new_file& output = *created.created;
    if (target.permissions) {
        // A file system that stores no bits keeps the file as it made it.
        const host_error error = platform::set_permissions(output.get(), *target.permissions);
        if (error && !platform::stores_no_permissions(error)) {
            return failed(result::cannot_write, error);
        }
        const unsigned made = platform::facts_of(output.get()).mode;
        if (!exact && (*target.permissions & ~made & 0777) != 0) {
            created.created.reset();
            return write_new_file(place, target, bytes, true);
        }
    }
    if (target.hidden) {
        if (const host_error error = platform::mark_hidden(output.get())) {
            return failed(result::cannot_write, error);
        }
    }
    if (const host_error error = write_and_flush(output.get(), bytes)) {
        return failed(result::cannot_write, error);
    }
    if (const host_error error = output.keep(target.entry_name)) {
        return failed(result::cannot_write, error);
    }
    return {};
}

} // namespace

replacement_outcome replace_file(const output_target& target, std::string_view bytes)
{
    if (!platform::fits_in_a_folder(target.entry_name)) {
        return failed(result::cannot_open, platform::name_too_long_error());
    }
    if (target.refused != refusal::none) {
        return {result::cannot_open, {}, target.refused};
    }
    if (target.error) {
        return failed(result::cannot_open, target.error);
    }
    const std::optional<platform::folder>& place = target.place;
    if (target.kind == target_kind::special) {
        return write_special_file(*place, target.entry_name, bytes);
    }
    const bool replacing = target.kind == target_kind::regular;
    // Where the host keeps a read-only mark, a user who set it wants the file
    // kept, and the host would refuse the replacement anyway, however long
    // it was tried.
    if (replacing && target.read_only) {
        return {result::cannot_write, {}, refusal::read_only};
    }
    remove_ended_temporaries(*place, target.entry_name);
    return write_new_file(*place, target, bytes, false);
}
