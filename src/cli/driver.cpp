#include "cli/driver.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/closing_pause.h"
#include "cli/command_names.h"
#include "cli/help.h"
#include "cli/listing_check.h"
#include "cli/messages.h"
#include "cli/midi_output.h"
#include "cli/wildcards.h"
#include "convert/conversion.h"
#include "convert/converted_name.h"
#include "files/file_replacement.h"
#include "files/listing_journey.h"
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
std::string unopened_reason(const std::string& input_name, const located_listing& listing)
{
    if (input_name.empty()) {
        return std::string(no_name_reason);
    }
    if (host_name_rules() == name_rules::windows && holds_wildcard(input_name)) {
        return std::string(no_match_reason);
    }
    if (listing.refused == refusal::none && platform::is_folder_to_read(listing.error)) {
        return std::string(folder_reason);
    }
    return reason_line(listing.error, listing.refused);
}

// A name that opened nothing: its message and reason, and the usage line
// wherever the name would get it when given alone.
int report_unopened(const std::string& input_name, const located_listing& listing)
{
    if (input_name == end_of_options) {
        return 0;
    }
    fail(cannot_open, input_name, unopened_reason(input_name, listing));
    if (wants_usage(input_name)) {
        platform::write_error(usage_line(host_name_rules()));
    }
    return 1;
}

// The name of a listing as typed, and lowered, the name that messages show.
struct listing_name {
    std::string typed;
    std::string lowered;
    // Listings of one folder that a wildcard matched and whose converted
    // files would share one name, `typed` first: none of them is converted.
    std::vector<std::string> clashing = {};
};

// The name of the listing that `written`, the rest of a command line, gives.
listing_name input_name_from(std::string_view written)
{
    // Copied at once: the name outlives the temporary strings behind it.
    const std::string typed = file_name_as_written(host_name_rules(), trim_left(written));
    return {typed, std::string(lower_copy(typed))};
}

// Messages keep the name as the user wrote it, lowered.
located_listing open_listing(const listing_name& name)
{
    return locate_listing(name.typed, name.lowered);
}

// The listings `name` stands for: those a wildcard in it matches, each
// under its own name, or itself.
std::vector<listing_name> listings_of(const listing_name& name)
{
    const std::vector<std::vector<std::string>> matched =
        listings_named(host_name_rules(), name.typed);
    if (matched.size() == 1 && matched.front().front() == name.typed) {
        return {name};
    }
    std::vector<listing_name> listings;
    for (const std::vector<std::string>& group : matched) {
        listings.push_back({group.front(), std::string(lower_copy(group.front())),
                            group.size() > 1 ? group : std::vector<std::string>{}});
    }
    return listings;
}

// The listings `name` stands for, those that clash each on its own.
std::vector<listing_name> each_listing_of(const listing_name& name)
{
    std::vector<listing_name> listings;
    for (const listing_name& listing : listings_of(name)) {
        if (listing.clashing.empty()) {
            listings.push_back(listing);
        }
        for (const std::string& clashing : listing.clashing) {
            listings.push_back({clashing, std::string(lower_copy(clashing))});
        }
    }
    return listings;
}

// Listings whose converted files would share one name: none is converted
// over another.
int report_clash(const listing_name& name)
{
    return fail(cannot_write, converted_file_name(name.lowered), clash_reason(name.clashing));
}

// Every temporary string a listing's conversion drew is released when it
// ends, however it ends.
struct listing_scope {
    ~listing_scope() { release_temp_strings(); }
};

int convert_opened_listing(const std::string& input_name, located_listing& listing,
                           bool with_midi = false)
{
    const listing_scope scope;
    // The listing is read in full before the converted file is touched, so a
    // listing that cannot be read leaves an earlier converted file as it was.
    platform::host_error read_error;
    const std::optional<std::string> converted =
        convert_listing(listing_reading(listing.opened.get(), read_error));
    if (!converted) {
        return fail(cannot_read, input_name, reason_line(read_error));
    }
    const converted_file output = converted_file_of(listing, input_name);
    const replacement_outcome outcome = replace_file(output.target, *converted);
    switch (outcome.result) {
    case replacement_result::written:
        return with_midi ? write_midi_file(listing, input_name, *converted) : 0;
    case replacement_result::cannot_open:
        return fail(cannot_open, output.shown, reason_line(outcome.error, outcome.refused));
    case replacement_result::cannot_write:
        break;
    }
    return fail(cannot_write, output.shown, reason_line(outcome.error, outcome.refused));
}

int convert_named_listing(const listing_name& input_name, bool with_midi = false)
{
    if (!input_name.clashing.empty()) {
        return report_clash(input_name);
    }
    located_listing listing = open_listing(input_name);
    if (!listing.opened) {
        return report_unopened(input_name.lowered, listing);
    }
    return convert_opened_listing(input_name.lowered, listing, with_midi);
}

// Converts each name in turn, as if given alone, once one of them can be
// opened; nothing when none can, so that the caller reports the whole line.
// A name with a wildcard stands for the listings it matches.
std::optional<int> convert_each_name(std::span<const std::string> names)
{
    std::vector<listing_name> input_names;
    std::vector<located_listing> unopened;
    for (const std::string& name : names) {
        const std::vector<listing_name> listings = listings_of(input_name_from(name));
        input_names.insert(input_names.end(), listings.begin(), listings.end());
    }
    for (std::size_t first = 0; first < input_names.size(); ++first) {
        const listing_name& name = input_names[first];
        located_listing listing = name.clashing.empty() ? open_listing(name) : located_listing{};
        if (listing.opened || !name.clashing.empty()) {
            int status = 0;
            for (std::size_t missing = 0; missing < first; ++missing) {
                status |= report_unopened(input_names[missing].lowered, unopened[missing]);
            }
            status |=
                listing.opened ? convert_opened_listing(name.lowered, listing) : report_clash(name);
            for (std::size_t next = first + 1; next < input_names.size(); ++next) {
                status |= convert_named_listing(input_names[next]);
            }
            return status;
        }
        unopened.push_back(std::move(listing));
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
        for (const listing_name& input_name : each_listing_of(input_name_from(name))) {
            const located_listing listing = open_listing(input_name);
            const int listing_status = listing.opened
                ? check_opened_listing(input_name.lowered, listing.opened.get())
                : report_unopened(input_name.lowered, listing);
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
    // --check or --midi with names after it is always the option, whatever
    // files the folder holds.
    const std::string option =
        names.empty() ? std::string() : input_name_from(names.front()).lowered;
    if (option == check_option && names.size() > 1) {
        return check_named_listings(names.subspan(1));
    }
    if (option == midi_option && names.size() > 1) {
        return convert_with_midi(names.subspan(1));
    }
    const listing_name input_name = input_name_from(command_tail(command_line));
    // The whole rest of the line is one name whenever it names a listing, so
    // a name with blanks needs no quotes.
    located_listing listing = open_listing(input_name);
    if (listing.opened) {
        return convert_opened_listing(input_name.lowered, listing);
    }
    if (held_by_another_program(listing.error) || listing.refused != refusal::none) {
        // A file of that name is there: the line names it.
        return report_unopened(input_name.lowered, listing);
    }
    const name_rules rules = host_name_rules();
    if (const std::optional<std::string> text = requested_text(rules, input_name.lowered)) {
        if (!platform::write_output(*text)) {
            platform::write_error(cannot_write_output);
            return 1;
        }
        return 0;
    }
    // As for --help, a file of the option's name alone is converted.
    if (option == check_option) {
        return check_named_listings({});
    }
    if (option == midi_option) {
        return convert_with_midi({});
    }
    if (names.size() > 1 || holds_wildcard(input_name.lowered)) {
        if (const std::optional<int> status = convert_each_name(names)) {
            return *status;
        }
    }
    fail(cannot_open, input_name.lowered, unopened_reason(input_name.lowered, listing));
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
                                           platform::console_window_facts()})) {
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
