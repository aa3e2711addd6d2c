#include "convert/driver.h"

#include <new>
#include <optional>
#include <string>

#include "convert/conversion.h"
#include "platform/platform.h"
#include "text/text_operations.h"

namespace {

int fail(std::string_view message, std::string_view name)
{
    platform::write_error(std::string(message).append(name).append("\r\n"));
    return 1;
}

// A name that cannot be opened and looks like a request for help ("--help",
// "-h", "/?") or is missing altogether: the user needs to hear what the
// program takes.
bool wants_usage(std::string_view input_name)
{
    return input_name.empty() || input_name.starts_with('-') || input_name == "/?";
}

constexpr std::string_view usage_line =
    "usage: chan2mml LISTING (one channel listing, no options; "
    "writes LISTING.mml beside it; see man chan2mml)\r\n";

int convert_named_listing(std::string_view command_line)
{
    // Copied at once: the name outlives the temporary strings behind it.
    const std::string input_name(lower_copy(trim_left(command_tail(command_line), ' ')));
    const std::optional<platform::file> input_stream = platform::open_listing(input_name);
    if (!input_stream) {
        fail("Can't open file ", input_name);
        if (wants_usage(input_name)) {
            platform::write_error(usage_line);
        }
        return 1;
    }
    // The listing is read in full before the converted file is touched, so a
    // listing that cannot be read leaves an earlier converted file as it was.
    const std::optional<std::string> converted = convert_listing(
        [&](std::span<char> buffer) { return platform::read_file(*input_stream, buffer); });
    if (!converted) {
        platform::close_file(*input_stream);
        return fail("Can't read file ", input_name);
    }
    const std::string output_name(join_strings({input_name, ".mml"}));
    std::optional<platform::output_file> output_stream =
        platform::create_output(output_name, *input_stream);
    if (!output_stream) {
        platform::close_file(*input_stream);
        return fail("Can't open file ", output_name);
    }
    const bool written = platform::write_output(std::move(*output_stream), *converted);
    platform::close_file(*input_stream);
    return written ? 0 : fail("Can't write file ", output_name);
}

} // namespace

int run_converter(std::string_view command_line)
{
    try {
        return convert_named_listing(command_line);
    } catch (const std::bad_alloc&) {
        platform::write_error("Out of memory\r\n");
        return 1;
    }
}
