#include "files/windows_paths.h"
#include "platform/files_and_folders.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::string_view extended_prefix = R"(\\?\)";

bool is_separator(char byte)
{
    return byte == '\\' || byte == '/';
}

bool starts_with_drive(std::string_view name)
{
    return name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

bool is_unc(std::string_view name)
{
    return name.size() >= 2 && is_separator(name[0]) && is_separator(name[1]);
}

// Takes the next part of `rest` (up to its next '\') off its front.
std::string_view next_part(std::string_view& rest)
{
    const std::size_t separator = rest.find('\\');
    const std::string_view part = rest.substr(0, separator);
    rest.remove_prefix(separator == std::string_view::npos ? rest.size() : separator + 1);
    return part;
}

// A full path, with '\' only, split into its root in extended form, which no
// ".." part reaches above, and the parts behind it.
struct rooted_path {
    std::string root;
    std::string_view rest;
};

std::optional<rooted_path> split_root(std::string_view path)
{
    if (path.starts_with(extended_prefix)) {
        std::string_view rest = path.substr(extended_prefix.size());
        std::string root(extended_prefix);
        const bool unc = rest.starts_with(R"(UNC\)");
        for (int part = 0; part < (unc ? 3 : 1); ++part) {
            root.append(part == 0 ? "" : "\\").append(next_part(rest));
        }
        return rooted_path{root, rest};
    }
    if (is_unc(path)) {
        std::string_view rest = path.substr(2);
        const std::string_view server = next_part(rest);
        const std::string_view share = next_part(rest);
        return rooted_path{
            std::string(extended_prefix).append("UNC\\").append(server).append("\\").append(share),
            rest};
    }
    if (starts_with_drive(path) && path.size() >= 3 && path[2] == '\\') {
        return rooted_path{std::string(extended_prefix).append(path.substr(0, 2)), path.substr(3)};
    }
    return std::nullopt;
}

// Adds the parts of `rest` to `parts` as the host reads them: an empty part
// or "." adds nothing, ".." takes the part before it away, and a part with
// more behind it loses one dot at its end.
void add_parts(std::vector<std::string_view>& parts, std::string_view rest, bool as_written)
{
    while (!rest.empty()) {
        const bool more_behind = rest.find('\\') != std::string_view::npos;
        std::string_view part = next_part(rest);
        if (!as_written && (part.empty() || part == ".")) {
            continue;
        }
        if (!as_written && part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        if (!as_written && more_behind && part.ends_with('.')) {
            part.remove_suffix(1);
        }
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
}

} // namespace

bool is_device_form(std::string_view name)
{
    return name.size() >= 4 && is_separator(name[0]) && is_separator(name[1]) &&
        (name[2] == '?' || name[2] == '.') && is_separator(name[3]);
}

std::optional<std::string> starting_directory(std::string_view name)
{
    if (name.empty() || is_unc(name)) {
        return std::nullopt;
    }
    if (starts_with_drive(name)) {
        if (name.size() >= 3 && is_separator(name[2])) {
            return std::nullopt;
        }
        return std::string(name.substr(0, 2));
    }
    return ".";
}

std::string extended_path(std::string_view name, std::string_view current_directory)
{
    if (name.empty() || is_device_form(name)) {
        return std::string(name);
    }
    std::string path(name);
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string base(current_directory);
    std::replace(base.begin(), base.end(), '/', '\\');

    std::optional<rooted_path> full = split_root(path);
    std::vector<std::string_view> parts;
    if (full) {
        add_parts(parts, full->rest, false);
    } else {
        full = split_root(base);
        if (!full) {
            return std::string(name);
        }
        std::string_view rest = path;
        if (starts_with_drive(rest)) {
            rest.remove_prefix(2);
        }
        // A name rooted on the current drive keeps only the root of the
        // current directory.
        if (!rest.starts_with('\\')) {
            add_parts(parts, full->rest, true);
        }
        add_parts(parts, rest, false);
    }
    std::string extended = full->root;
    for (const std::string_view part : parts) {
        extended.append("\\").append(part);
    }
    // The root alone, or a name that ends in a separator, ends in one here too.
    if (parts.empty() || path.ends_with('\\')) {
        extended += '\\';
    }
    return extended;
}

std::string host_file_name(name_rules rules, std::string_view name)
{
    if (rules != name_rules::windows) {
        return std::string(name);
    }
    const std::optional<std::string> start = starting_directory(name);
    return extended_path(name, start ? platform::full_path(*start) : std::string());
}
