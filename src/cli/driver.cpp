#include "cli/driver.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/closing_pause.h"
#include "cli/command_names.h"
#include "cli/file_replacement.h"
#include "cli/messages.h"
#include "convert/conversion.h"
#include "platform/platform.h"
#include "text/temp_string.h"
#include "text/text_operations.h"

namespace {

int fail(std::string_view message, std::string_view name, const std::string& reason)
{
    platform::write_error(failure_line(message, name) + reason);
    return 1;
}

// A name that cannot be opened and looks like a request for help ("--help",
// "-h", "/?") or is missing altogether: the user needs to hear what the
// program takes.
bool wants_usage(std::string_view input_name)
{
    return input_name.empty() || input_name.starts_with('-') || input_name == "/?";
}

// The name of a listing as typed, and lowered, the name that messages show.
struct listing_name {
    std::string typed;
    std::string lowered;
};

// The name of the listing that `written`, the rest of a command line, gives.
listing_name input_name_from(std::string_view written)
{
    // Copied at once: the name outlives the temporary strings behind it.
    const std::string typed = file_name_as_written(platform::host_name_rules(), trim_left(written));
    return {typed, std::string(lower_copy(typed))};
}

platform::opened_listing open_listing(const listing_name& name)
{
    return platform::open_listing(name.typed, name.lowered);
}

// Beside the listing opened, named after the lowered name: the path opened
// differs from the lowered name only in the case of its letters, so its
// folder ends where the lowered name's does.
std::string converted_name(const platform::opened_listing& listing, const std::string& lowered)
{
    const std::size_t entry = lowered.rfind('/') + 1;
    const std::string found = listing.path.substr(0, entry) + lowered.substr(entry);
    return std::string(join_strings({found, ".mml"}));
}

// Every temporary string a listing's conversion drew is released when it
// ends, however it ends.
struct listing_scope {
    ~listing_scope() { release_temp_strings(); }
};

int convert_opened_listing(const std::string& input_name, const platform::opened_listing& listing)
{
    const listing_scope scope;
    const platform::file input_stream = listing.opened.get();
    // The listing is read in full before the converted file is touched, so a
    // listing that cannot be read leaves an earlier converted file as it was.
    platform::host_error read_error;
    const std::optional<std::string> converted = convert_listing([&](std::span<char> buffer) {
        const platform::read_result read = platform::read_file(input_stream, buffer);
        read_error = read.error;
        return read.count;
    });
    if (!converted) {
        return fail(cannot_read, input_name, reason_line(read_error));
    }
    const std::string output_name(join_strings({input_name, ".mml"}));
    const replacement_outcome outcome =
        replace_file(converted_name(listing, input_name), input_stream, *converted);
    switch (outcome.result) {
    case replacement_result::written:
        return 0;
    case replacement_result::cannot_open:
        return fail(cannot_open, output_name, reason_line(outcome.error, outcome.refused));
    case replacement_result::cannot_write:
        break;
    }
    return fail(cannot_write, output_name, reason_line(outcome.error));
}

int convert_named_listing(const listing_name& input_name)
{
    const platform::opened_listing listing = open_listing(input_name);
    if (!listing.opened) {
        return fail(cannot_open, input_name.lowered, reason_line(listing.error));
    }
    return convert_opened_listing(input_name.lowered, listing);
}

// Converts each name in turn, as if given alone, once one of them can be
// opened; nothing when none can, so that the caller reports the whole line.
std::optional<int> convert_each_name(std::span<const std::string> names)
{
    std::vector<listing_name> input_names;
    std::vector<platform::host_error> errors;
    for (const std::string& name : names) {
        input_names.push_back(input_name_from(name));
    }
    for (std::size_t first = 0; first < input_names.size(); ++first) {
        const platform::opened_listing listing = open_listing(input_names[first]);
        if (listing.opened) {
            int status = 0;
            for (std::size_t missing = 0; missing < first; ++missing) {
                status = fail(cannot_open, input_names[missing].lowered,
                              reason_line(errors[missing]));
            }
            status |= convert_opened_listing(input_names[first].lowered, listing);
            for (std::size_t next = first + 1; next < input_names.size(); ++next) {
                status |= convert_named_listing(input_names[next]);
            }
            return status;
        }
        errors.push_back(listing.error);
    }
    return std::nullopt;
}

int convert_named_listings(std::string_view command_line, std::span<const std::string> names)
{
    const listing_name input_name = input_name_from(command_tail(command_line));
    // The whole rest of the line is one name whenever it names a listing, so
    // a name with blanks needs no quotes.
    const platform::opened_listing listing = open_listing(input_name);
    if (listing.opened) {
        return convert_opened_listing(input_name.lowered, listing);
    }
    if (names.size() > 1) {
        if (const std::optional<int> status = convert_each_name(names)) {
            return *status;
        }
    }
    fail(cannot_open, input_name.lowered, reason_line(listing.error));
    if (wants_usage(input_name.lowered)) {
        platform::write_error(usage_line);
    }
    return 1;
}

template <typename Run>
int reporting_out_of_memory(Run run)
{
    try {
        return run();
    } catch (const std::bad_alloc&) {
        platform::write_error(out_of_memory);
        return 1;
    }
}

// Without this, a window opened for the run alone closes before its
// messages can be read.
int pausing_on_failure(int status)
{
    if (waits_before_closing(status, platform::console_state())) {
        platform::write_error(press_any_key);
        platform::wait_for_key();
    }
    return status;
}

} // namespace

int run_converter(std::string_view command_line, std::span<const std::string> names)
{
    return pausing_on_failure(reporting_out_of_memory(
        [&] { return convert_named_listings(command_line, names); }));
}

int run_converter(int argument_count, char** arguments)
{
    return pausing_on_failure(reporting_out_of_memory([&] {
        const std::string command_line = platform::command_line(argument_count, arguments);
        const std::vector<std::string> names = command_names(
            platform::host_name_rules(), command_line,
            std::span<char* const>(arguments, static_cast<std::size_t>(argument_count)));
        return convert_named_listings(command_line, names);
    }));
}
