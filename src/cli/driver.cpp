#include "cli/driver.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/closing_pause.h"
#include "cli/command_names.h"
#include "cli/converted_names.h"
#include "cli/help.h"
#include "cli/listing_check.h"
#include "cli/messages.h"
#include "cli/midi_output.h"
#include "cli/wildcards.h"
#include "cli/windows_paths.h"
#include "convert/conversion.h"
#include "files/file_replacement.h"
#include "files/listing_lookup.h"
#include "files/name_rules.h"
#include "files/retries.h"
#include "platform/console_and_process.h"
#include "platform/files_and_folders.h"
#include "text/temp_string.h"
#include "text/text_operations.h"

namespace {

int fail(std::string_view message, std::string_view name, const std::string& reason)
{
    platform::write_error(failure_line(message, name) + reason);
    return 1;
}

// A name that cannot be opened and looks like an option or a request for
// help, or is missing altogether: the user needs to hear what the program
// takes.
bool wants_usage(std::string_view input_name)
{
    return input_name.empty() || input_name.starts_with('-') || input_name == "/?";
}

// The conventional end of options, passed over among several names when no
// file has its name.
constexpr std::string_view end_of_options = "--";

// Why `input_name` opened nothing. Where the program expands wildcards
// itself, a pattern that matched no file would otherwise be reported as the
// invalid name it is to the host.
std::string unopened_reason(const std::string& input_name, platform::host_error error)
{
    if (input_name.empty()) {
        return std::string(no_name_reason);
    }
    if (host_name_rules() == name_rules::windows && holds_wildcard(input_name)) {
        return std::string(no_match_reason);
    }
    return reason_line(error);
}

// A name that opened nothing: its message and reason, and the usage line
// wherever the name would get it when given alone.
int report_unopened(const std::string& input_name, platform::host_error error)
{
    if (input_name == end_of_options) {
        return 0;
    }
    fail(cannot_open, input_name, unopened_reason(input_name, error));
    if (wants_usage(input_name)) {
        platform::write_error(usage_line(host_name_rules()));
    }
    return 1;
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
    const std::string typed = file_name_as_written(host_name_rules(), trim_left(written));
    return {typed, std::string(lower_copy(typed))};
}

// Opened under the names the host's file calls take; messages keep the name
// as the user wrote it, lowered. A listing that another program holds for a
// moment is waited for, as a converted file is.
opened_listing open_listing(const listing_name& name)
{
    const name_rules rules = host_name_rules();
    return retried_while(
        [&] {
            return ::open_listing(rules, host_file_name(rules, name.typed),
                                  host_file_name(rules, name.lowered));
        },
        held_by_another_program);
}

// The listings `name` stands for: those a wildcard in it matches, or itself.
std::vector<listing_name> listings_of(const listing_name& name)
{
    const std::vector<std::string> matched = listings_named(host_name_rules(), name.lowered);
    if (matched.size() == 1 && matched.front() == name.lowered) {
        return {name};
    }
    std::vector<listing_name> listings;
    for (const std::string& listing : matched) {
        listings.push_back({listing, listing});
    }
    return listings;
}

// Every temporary string a listing's conversion drew is released when it
// ends, however it ends.
struct listing_scope {
    ~listing_scope() { release_temp_strings(); }
};

int convert_opened_listing(const std::string& input_name, const opened_listing& listing,
                           bool with_midi = false)
{
    const listing_scope scope;
    const platform::file input_stream = listing.opened.get();
    // The listing is read in full before the converted file is touched, so a
    // listing that cannot be read leaves an earlier converted file as it was.
    platform::host_error read_error;
    const std::optional<std::string> converted = convert_listing([&](std::span<char> buffer) {
        // A part locked by another program is read again once it lets go.
        const platform::read_result read = retried_while(
            [&] { return platform::read_file(input_stream, buffer); }, held_by_another_program);
        read_error = read.error;
        return read.count;
    });
    if (!converted) {
        return fail(cannot_read, input_name, reason_line(read_error));
    }
    const converted_names output = converted_names_of(host_name_rules(), input_name, listing.path,
                                                      platform::long_entry_name(listing.path));
    const std::string& output_name = output.shown;
    const replacement_outcome outcome = replace_file(output.path, input_stream, *converted);
    switch (outcome.result) {
    case replacement_result::written:
        return with_midi ? write_midi_file(output, input_stream, *converted) : 0;
    case replacement_result::cannot_open:
        return fail(cannot_open, output_name, reason_line(outcome.error, outcome.refused));
    case replacement_result::cannot_write:
        break;
    }
    return fail(cannot_write, output_name, reason_line(outcome.error, outcome.refused));
}

int convert_named_listing(const listing_name& input_name, bool with_midi = false)
{
    const opened_listing listing = open_listing(input_name);
    if (!listing.opened) {
        return report_unopened(input_name.lowered, listing.error);
    }
    return convert_opened_listing(input_name.lowered, listing, with_midi);
}

// Converts each name in turn, as if given alone, once one of them can be
// opened; nothing when none can, so that the caller reports the whole line.
// A name with a wildcard stands for the listings it matches.
std::optional<int> convert_each_name(std::span<const std::string> names)
{
    std::vector<listing_name> input_names;
    std::vector<platform::host_error> errors;
    for (const std::string& name : names) {
        const std::vector<listing_name> listings = listings_of(input_name_from(name));
        input_names.insert(input_names.end(), listings.begin(), listings.end());
    }
    for (std::size_t first = 0; first < input_names.size(); ++first) {
        const opened_listing listing = open_listing(input_names[first]);
        if (listing.opened) {
            int status = 0;
            for (std::size_t missing = 0; missing < first; ++missing) {
                status |= report_unopened(input_names[missing].lowered, errors[missing]);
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

// --midi and the `names` after it: each listing converted, with its MIDI
// file beside the converted file.
int convert_with_midi(std::span<const std::string> names)
{
    int status = 0;
    std::size_t converted = 0;
    for (const std::string& name : names) {
        for (const listing_name& input_name : listings_of(input_name_from(name))) {
            status |= convert_named_listing(input_name, true);
            converted += input_name.lowered == end_of_options ? 0 : 1;
        }
    }
    return converted == 0 ? report_unopened({}, {}) : status;
}

// --check and the `names` after it: each listing explained, none converted.
int check_named_listings(std::span<const std::string> names)
{
    int status = 0;
    std::size_t checked = 0;
    for (const std::string& name : names) {
        for (const listing_name& input_name : listings_of(input_name_from(name))) {
            const opened_listing listing = open_listing(input_name);
            const int listing_status = listing.opened
                ? check_opened_listing(input_name.lowered, listing.opened.get())
                : report_unopened(input_name.lowered, listing.error);
            status = worse_status(status, listing_status);
            checked += input_name.lowered == end_of_options ? 0 : 1;
        }
    }
    if (checked == 0) {
        return report_unopened({}, {});
    }
    return status;
}

int convert_named_listings(std::string_view command_line, std::span<const std::string> names)
{
    const listing_name input_name = input_name_from(command_tail(command_line));
    // The whole rest of the line is one name whenever it names a listing, so
    // a name with blanks needs no quotes.
    const opened_listing listing = open_listing(input_name);
    if (listing.opened) {
        return convert_opened_listing(input_name.lowered, listing);
    }
    if (held_by_another_program(listing.error)) {
        // A file of that name is there: the line names it.
        return report_unopened(input_name.lowered, listing.error);
    }
    const name_rules rules = host_name_rules();
    if (const std::optional<std::string> text = requested_text(rules, input_name.lowered)) {
        if (!platform::write_output(*text)) {
            platform::write_error(cannot_write_output);
            return 1;
        }
        return 0;
    }
    // As for --help, a file of the option's name is converted.
    if (!names.empty() && input_name_from(names.front()).lowered == check_option &&
        (names.size() == 1 || !open_listing(input_name_from(names.front())).opened)) {
        return check_named_listings(names.subspan(1));
    }
    if (!names.empty() && input_name_from(names.front()).lowered == midi_option &&
        (names.size() == 1 || !open_listing(input_name_from(names.front())).opened)) {
        return convert_with_midi(names.subspan(1));
    }
    if (names.size() > 1 || holds_wildcard(input_name.lowered)) {
        if (const std::optional<int> status = convert_each_name(names)) {
            return *status;
        }
    }
    fail(cannot_open, input_name.lowered, unopened_reason(input_name.lowered, listing.error));
    if (input_name.lowered.empty() && rules == name_rules::windows) {
        // Most often a double click on the program: its window then shows
        // what to do, and waits for a key before it closes.
        platform::write_error(help_text(rules, "\r\n"));
    } else if (wants_usage(input_name.lowered)) {
        platform::write_error(usage_line(rules));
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
    // A run that succeeded never pauses, and asking about the console's
    // window costs a library load.
    if (status == 0) {
        return status;
    }
    if (waits_before_closing(status,
                             console_facts{platform::error_on_console(),
                                           platform::attached_processes(),
                                           platform::console_window_shown()})) {
        platform::write_error(press_any_key);
        platform::wait_for_key();
    }
    return status;
}

} // namespace

int run_converter(std::string_view command_line, std::span<const std::string> names)
{
    return pausing_on_failure(
        reporting_out_of_memory([&] { return convert_named_listings(command_line, names); }));
}

int run_converter(int argument_count, char** arguments)
{
    return pausing_on_failure(reporting_out_of_memory([&] {
        const std::string command_line = platform::command_line(argument_count, arguments);
        const std::vector<std::string> names = command_names(
            host_name_rules(), command_line,
            std::span<char* const>(arguments, static_cast<std::size_t>(argument_count)));
        return convert_named_listings(command_line, names);
    }));
}
