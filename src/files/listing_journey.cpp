#include "files/listing_journey.h"

#include "files/converted_names.h"
#include "files/retries.h"

listing_source listing_reading(platform::file input, platform::host_error& error)
{
    return [input, &error](std::span<char> buffer) {
        const platform::read_result read = retried_while(
            [&] { return platform::read_file(input, buffer); }, held_by_another_program);
        error = read.error;
        return read.count;
    };
}

converted_file converted_file_of(located_listing& listing, std::string_view input_name)
{
    const converted_names names =
        converted_names_of(host_name_rules(), input_name, listing.entry_name,
                           platform::long_entry_name(listing.place->path() + listing.entry_name));
    return {names.shown,
            find_output_target(std::move(*listing.place), listing.place_facts, names.entry,
                               platform::facts_of(listing.opened.get()))};
}
