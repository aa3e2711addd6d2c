#include "convert/near_misses.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "convert/listing_format.h"

namespace {

// "Channel: 16" with a few stray bytes around it; anything longer is some
// other line.
constexpr std::size_t longest_near_miss = 40;

// Where a NUL or the first line end tells that a file is no listing.
constexpr std::size_t nul_window = 1024;
constexpr std::size_t line_end_window = 64 * 1024;

constexpr std::string_view byte_order_mark_bytes = "\xEF\xBB\xBF";
constexpr std::string_view word = "Channel";

bool is_blank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r';
}

char lowered(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

std::size_t count_blanks(std::string_view text)
{
    return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), is_blank) - text.begin());
}

} // namespace

std::optional<near_miss> near_miss_of(std::string_view line, std::uint64_t line_number)
{
    if (line.size() > longest_near_miss) {
        return std::nullopt;
    }
    // The reader's text ends at the first NUL; a marker line there was found.
    if (marker_channel(line.substr(0, line.find('\0')))) {
        return std::nullopt;
    }
    unsigned differences = 0;
    std::string cleaned;
    for (std::size_t index = 0; index < line.size(); ++index) {
        if (line[index] == '\0') {
            differences |= nul_byte;
        } else if (line.substr(index).starts_with(byte_order_mark_bytes)) {
            differences |= byte_order_mark;
            index += byte_order_mark_bytes.size() - 1;
        } else {
            cleaned += line[index];
        }
    }
    std::string_view rest = cleaned;
    const std::size_t leading = count_blanks(rest);
    const std::size_t trailing =
        static_cast<std::size_t>(std::find_if_not(rest.rbegin(), rest.rend(), is_blank) - rest.rbegin());
    if (leading + trailing > 0) {
        differences |= blanks_around;
    }
    rest = leading == rest.size() ? std::string_view{} : rest.substr(leading, rest.size() - leading - trailing);

    if (rest.size() < word.size() ||
        !std::equal(word.begin(), word.end(), rest.begin(),
                    [](char expected, char got) { return lowered(expected) == lowered(got); })) {
        return std::nullopt;
    }
    if (!rest.starts_with(word)) {
        differences |= other_case;
    }
    rest.remove_prefix(word.size());
    const std::size_t before_colon = count_blanks(rest);
    rest.remove_prefix(before_colon);
    if (!rest.starts_with(':')) {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::size_t after_colon = count_blanks(rest);
    if (before_colon != 0 || rest.substr(0, after_colon) != " ") {
        differences |= spacing;
    }
    rest.remove_prefix(after_colon);
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char byte) { return byte >= '0' && byte <= '9'; })) {
        return std::nullopt;
    }
    if (rest.size() > 1 && rest[0] == '0') {
        differences |= leading_zero;
    }
    const std::string_view digits = rest.substr(std::min(rest.find_first_not_of('0'), rest.size()));
    const int number = digits.size() > 2 ? 0 : digits.empty() ? 0 : std::stoi(std::string(digits));
    int channel = number;
    if (number < 1 || number > channel_count) {
        differences |= no_such_channel;
        channel = 0;
    }
    return near_miss{channel, line_number, std::string(line), differences};
}

std::optional<near_miss_report> find_near_misses(const listing_source& source, channel_set missing,
                                                 std::size_t most_each)
{
    near_miss_report report{listing_kind::text, {}};
    std::array<std::size_t, channel_count + 1> found_each{};
    std::array<char, 64 * 1024> buffer;
    // The line read so far, kept only while it is short enough to be a near miss.
    std::string line;
    bool line_too_long = false;
    std::uint64_t line_number = 1;
    bool line_end_seen = false;
    bool nul_seen = false;

    const auto end_line = [&] {
        if (!line_too_long) {
            if (line.ends_with('\r')) {
                line.pop_back();
            }
            if (std::optional<near_miss> miss = near_miss_of(line, line_number)) {
                const bool wanted = miss->channel == 0 || missing.contains(miss->channel);
                if (wanted && found_each[static_cast<std::size_t>(miss->channel)]++ < most_each) {
                    report.near_misses.push_back(std::move(*miss));
                }
            }
        }
        line.clear();
        line_too_long = false;
        ++line_number;
    };
    // How the file starts tells its kind, so its first bytes are read even
    // past a Ctrl-Z.
    std::uint64_t file_offset = 0;
    std::uint64_t data_size = 0;
    for (bool data_ended = false; !data_ended || file_offset < line_end_window;) {
        const std::ptrdiff_t count = source(buffer);
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        const std::string_view raw(buffer.data(), static_cast<std::size_t>(count));
        if (file_offset < nul_window && raw.substr(0, nul_window - file_offset).find('\0') != std::string_view::npos) {
            nul_seen = true;
        }
        if (file_offset < line_end_window &&
            raw.substr(0, line_end_window - file_offset).find('\n') != std::string_view::npos) {
            line_end_seen = true;
        }
        file_offset += raw.size();
        if (data_ended) {
            continue;
        }
        std::string_view bytes = raw;
        if (const std::size_t mark = bytes.find(end_of_data); mark != std::string_view::npos) {
            bytes = bytes.substr(0, mark);
            data_ended = true;
        }
        data_size += bytes.size();
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view part = bytes.substr(0, end);
            if (!line_too_long) {
                line_too_long = line.size() + part.size() > longest_near_miss + 1;
                if (!line_too_long) {
                    line.append(part);
                }
            }
            if (end == std::string_view::npos) {
                break;
            }
            end_line();
            bytes.remove_prefix(end + 1);
        }
    }
    if (!line.empty() || line_too_long) {
        end_line();
    }
    if (nul_seen || (!line_end_seen && file_offset >= line_end_window)) {
        report.kind = listing_kind::not_text;
    } else if (data_size == 0) {
        report.kind = listing_kind::empty;
    }
    return report;
}
