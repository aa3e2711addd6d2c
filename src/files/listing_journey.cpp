/*
 * Supplies the two ends of a conversion: a reader over the opened listing, and the output's shown
 * name with its target. The target is looked up in a copy of the listing's held folder, so
 * converted_file_of needs a listing whose place is set.
 */
#include "files/listing_journey.h"

#include "files/converted_names.h"
#include "files/retries.h"

listing_source listing_reading(platform::file input, platform::host_error& error)
{
    // The reader holds a reference to `error`, which must outlive it, and each call overwrites
    // what the last one left there.
    return [input, &error](std::span<char> buffer) {
        const platform::read_result read = retried_while(
            [&] { return platform::read_file(input, buffer); }, held_by_another_program);
        error = read.error;
        return read.count;
    };
}

namespace {

std::string with_ending(std::string_view converted_name, std::string_view ending)
{
    // "song.mml" with ".mid" keeps 8 - 4 = 4 characters and becomes "song.mid", so callers must
    // pass a name that ends in ".mml".
    constexpr std::string_view converted_end = ".mml";
    return std::string(converted_name.substr(0, converted_name.size() - converted_end.size()))
        .append(ending);
}

} // namespace

converted_file converted_file_of(const located_listing& listing, std::string_view input_name,
                                 std::string_view ending)
{
    const converted_names names =
        converted_names_of(host_name_rules(), input_name, listing.entry_name,
                           platform::long_entry_name(listing.place->path() + listing.entry_name));
    std::string shown = with_ending(names.shown, ending);
    // The listing keeps its folder for any other file beside it.
    platform::opened_folder place = platform::copy_folder(*listing.place);
    // The shown name is still returned on failure, with the error carried in the target.
    if (!place.opened) {
        output_target unfound;
        unfound.error = place.error;
        return {std::move(shown), std::move(unfound)};
    }
    return {std::move(shown),
            find_output_target(std::move(*place.opened), listing.place_facts,
                               with_ending(names.entry, ending),
                               platform::facts_of(listing.opened.get()))};
}
