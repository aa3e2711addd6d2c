#include "files/converted_names.h"

#include "convert/converted_name.h"
#include "text/text_operations.h"

namespace {

// Where the last part of `path` starts.
std::size_t entry_start(name_rules rules, std::string_view path)
{
    const std::string_view separators = rules == name_rules::windows ? "\\/:" : "/";
    const std::size_t separator = path.find_last_of(separators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

} // namespace

converted_names converted_names_of(name_rules rules, std::string_view input_name,
                                   std::string_view opened, std::string_view entry_on_disk)
{
    const std::size_t opened_entry = entry_start(rules, opened);
    const std::string_view entry =
        converted_file_name(entry_on_disk.empty() ? opened.substr(opened_entry) : entry_on_disk);
    const std::size_t input_entry = entry_start(rules, input_name);
    return {std::string(join_strings({opened.substr(0, opened_entry), entry})),
            std::string(join_strings({input_name.substr(0, input_entry), entry}))};
}
