/*
 * Runs one conversion from command line to exit status. Both entry points go through the same
 * out-of-memory guard into one routine, which opens the listing, converts it in memory and only
 * then writes the output. A failure along the way becomes a message on standard error and status
 * 1.
 */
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

int convert_named_listing(std::string_view command_line)
{
    // Copied at once: the name outlives the temporary strings behind it.
    const std::string input_name(lower_copy(trim_left(command_tail(command_line), ' ')));
    const std::optional<platform::file> input_stream = platform::open_listing(input_name);
    if (!input_stream) {
        return fail("Can't open file ", input_name);
    }
    // The listing is read in full before the converted file is touched, so a
    // listing that cannot be read leaves an earlier converted file as it was.
    const std::optional<std::string> converted = convert_listing(
        [&](std::span<char> buffer) { return platform::read_file(*input_stream, buffer); });
    if (!converted) {
        platform::close_file(*input_stream);
        return fail("Can't read file ", input_name);
    }
    // The input name is already lowered, so this equals converted_file_name's result; the
    // std::string keeps it for the messages below.
    const std::string output_name(join_strings({input_name, ".mml"}));
    const platform::output_result result =
        platform::write_converted_file(output_name, *input_stream, *converted);
    // Closed only now because the write above still takes the listing's handle, and before the
    // switch so that every result passes here.
    platform::close_file(*input_stream);
    switch (result) {
    case platform::output_result::written:
        return 0;
    case platform::output_result::cannot_open:
        return fail("Can't open file ", output_name);
    case platform::output_result::cannot_write:
        break;
    }
    return fail("Can't write file ", output_name);
}

// Calls `run` inside the try, so whatever it allocates is covered; exceptions other than
// std::bad_alloc pass through.
template <typename Run>
int reporting_out_of_memory(Run run)
{
    try {
        return run();
    } catch (const std::bad_alloc&) {
        platform::write_error("Out of memory\r\n");
        return 1;
    }
}

} // namespace

int run_converter(std::string_view command_line)
{
    return reporting_out_of_memory([&] { return convert_named_listing(command_line); });
}

int run_converter(int argument_count, char** arguments)
{
    return reporting_out_of_memory([&] {
        return convert_named_listing(platform::command_line(argument_count, arguments));
    });
}
