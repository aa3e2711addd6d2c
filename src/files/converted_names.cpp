/*
 * Settles the converted file's entry first, then sets that same entry behind the folder part of
 * `input_name`, so both names end alike.
 */
#include "files/converted_names.h"

#include "convert/converted_name.h"
#include "files/paths.h"
#include "text/text_operations.h"

converted_names converted_names_of(name_rules rules, std::string_view input_name,
                                   std::string_view opened_entry, std::string_view entry_on_disk)
{
    const std::string entry(
        converted_file_name(entry_on_disk.empty() ? opened_entry : entry_on_disk));
    return {entry, std::string(join_strings({folder_part(rules, input_name), entry}))};
}
