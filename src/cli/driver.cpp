#include "cli/driver.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/closing_pause.h"
#include "cli/command_names.h"
#include "cli/help.h"
#include "cli/messages.h"
#include "cli/wildcards.h"
#include "cli/windows_paths.h"
#include "convert/conversion.h"
#include "platform/platform.h"
#include "text/temp_string.h"
#include "text/text_operations.h"

namespace {

int fail(std::string_view message, std::string_view name)
{
    platform::write_error(failure_line(message, name));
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

// A name that opened nothing: its message, and the usage line wherever the
// name would get it when given alone.
int report_unopened(const std::string& input_name)
{
    if (input_name == end_of_options) {
        return 0;
    }
    fail(cannot_open, input_name);
    if (wants_usage(input_name)) {
        platform::write_error(usage_line(platform::host_name_rules()));
    }
    return 1;
}

// The name of the listing that `written`, the rest of a command line, gives.
std::string input_name_from(std::string_view written)
{
    // Copied at once: the name outlives the temporary strings behind it.
    return file_name_as_written(platform::host_name_rules(), lower_copy(trim_left(written)));
}

// The listing `input_name` names, opened under the name the host's file calls
// take for it; messages keep the name as the user wrote it.
std::optional<platform::file> open_named_listing(const std::string& input_name)
{
    return platform::open_listing(host_file_name(platform::host_name_rules(), input_name));
}

// Every temporary string a listing's conversion drew is released when it
// ends, however it ends.
struct listing_scope {
    ~listing_scope() { release_temp_strings(); }
};

int convert_opened_listing(const std::string& input_name, platform::file input_stream)
{
    const listing_scope scope;
    // The listing is read in full before the converted file is touched, so a
    // listing that cannot be read leaves an earlier converted file as it was.
    const std::optional<std::string> converted = convert_listing(
        [&](std::span<char> buffer) { return platform::read_file(input_stream, buffer); });
    if (!converted) {
        platform::close_file(input_stream);
        return fail(cannot_read, input_name);
    }
    const std::string output_name(join_strings({input_name, ".mml"}));
    const platform::output_result result =
        platform::write_converted_file(host_file_name(platform::host_name_rules(), output_name),
                                       input_stream, *converted);
    platform::close_file(input_stream);
    switch (result) {
    case platform::output_result::written:
        return 0;
    case platform::output_result::cannot_open:
        return fail(cannot_open, output_name);
    case platform::output_result::cannot_write:
        break;
    }
    return fail(cannot_write, output_name);
}

int convert_named_listing(const std::string& input_name)
{
    const std::optional<platform::file> input_stream = open_named_listing(input_name);
    if (!input_stream) {
        return report_unopened(input_name);
    }
    return convert_opened_listing(input_name, *input_stream);
}

// Converts each name in turn, as if given alone, once one of them can be
// opened; nothing when none can, so that the caller reports the whole line.
// A name with a wildcard stands for the listings it matches.
std::optional<int> convert_each_name(std::span<const std::string> names)
{
    std::vector<std::string> input_names;
    for (const std::string& name : names) {
        const std::vector<std::string> listings =
            listings_named(platform::host_name_rules(), input_name_from(name));
        input_names.insert(input_names.end(), listings.begin(), listings.end());
    }
    for (std::size_t first = 0; first < input_names.size(); ++first) {
        if (std::optional<platform::file> input_stream = open_named_listing(input_names[first])) {
            int status = 0;
            for (std::size_t missing = 0; missing < first; ++missing) {
                status |= report_unopened(input_names[missing]);
            }
            status |= convert_opened_listing(input_names[first], *input_stream);
            for (std::size_t next = first + 1; next < input_names.size(); ++next) {
                status |= convert_named_listing(input_names[next]);
            }
            return status;
        }
    }
    return std::nullopt;
}

int convert_named_listings(std::string_view command_line, std::span<const std::string> names)
{
    const std::string input_name = input_name_from(command_tail(command_line));
    // The whole rest of the line is one name whenever it names a listing, so
    // a name with blanks needs no quotes.
    if (std::optional<platform::file> input_stream = open_named_listing(input_name)) {
        return convert_opened_listing(input_name, *input_stream);
    }
    const platform::name_rules rules = platform::host_name_rules();
    if (const std::optional<std::string> text = requested_text(rules, input_name)) {
        if (!platform::write_output(*text)) {
            platform::write_error(cannot_write_output);
            return 1;
        }
        return 0;
    }
    if (names.size() > 1 || holds_wildcard(input_name)) {
        if (const std::optional<int> status = convert_each_name(names)) {
            return *status;
        }
    }
    fail(cannot_open, input_name);
    if (input_name.empty() && rules == platform::name_rules::windows) {
        // Most often a double click on the program: its window then shows
        // what to do, and waits for a key before it closes.
        platform::write_error(help_text(rules, "\r\n"));
    } else if (wants_usage(input_name)) {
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
