#include "support/naive_model.h"

#include <algorithm>
#include <vector>

namespace naive_model {

namespace {

// The bytes a text-mode read delivers: everything before the first Ctrl-Z,
// with each CR LF turned into LF, less a byte-order mark at the very start.
std::string delivered_bytes(std::string_view listing)
{
    if (listing.starts_with("\xEF\xBB\xBF")) {
        listing.remove_prefix(3);
    }
    std::string bytes;
    bytes.reserve(listing.size());
    for (std::size_t index = 0; index < listing.size(); ++index) {
        if (listing[index] == '\x1A') {
            break;
        }
        const bool cr_before_lf =
            listing[index] == '\r' && index + 1 < listing.size() && listing[index + 1] == '\n';
        if (!cr_before_lf) {
            bytes += listing[index];
        }
    }
    return bytes;
}

// The lines as a 65,536-byte line buffer reads them: at most 65,535 bytes at
// a time, ending early after an LF; the LF dropped and the text cut at a NUL.
std::vector<std::string> lines_of(const std::string& bytes,
                                  std::vector<std::uint64_t>* line_numbers = nullptr)
{
    std::vector<std::string> lines;
    std::uint64_t line_feeds = 0;
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::size_t length = std::min<std::size_t>(65535, bytes.size() - position);
        const std::size_t line_feed = bytes.find('\n', position);
        if (line_feed != std::string::npos && line_feed - position < length) {
            length = line_feed - position + 1;
        }
        std::string piece = bytes.substr(position, length);
        position += length;
        if (line_numbers != nullptr) {
            line_numbers->push_back(line_feeds + 1);
        }
        if (piece.back() == '\n') {
            piece.pop_back();
            ++line_feeds;
        }
        const std::size_t nul = piece.find('\0');
        if (nul != std::string::npos) {
            piece.resize(nul);
        }
        lines.push_back(piece);
    }
    return lines;
}

// The marker line of `channel`, appended rather than joined with operator+,
// which GCC 12 for 32-bit ARM flags as an overlapping copy (-Wrestrict).
std::string marker_line_of(int channel)
{
    std::string marker = "Channel: ";
    marker += std::to_string(channel);
    return marker;
}

} // namespace

std::string written_note(std::string_view note_text)
{
    std::string sharpened;
    for (char byte : note_text) {
        sharpened += byte == '#' ? '+' : byte;
    }
    std::string folded;
    std::size_t index = 0;
    while (index < sharpened.size()) {
        folded += sharpened[index];
        if (sharpened[index] == '&') {
            if (index + 2 < sharpened.size() && sharpened[index + 2] == '+') {
                index += 3;
            } else {
                index += 2;
            }
        } else {
            index += 1;
        }
    }
    std::string lowered;
    for (char byte : folded) {
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte + 32);
        }
        lowered += byte;
    }
    return lowered;
}

std::string command_tail(std::string_view command_line)
{
    // Walk the program name with a quote switch: a space ends it only
    // outside double quotes.
    bool quoted = false;
    std::size_t index = 0;
    for (; index < command_line.size(); ++index) {
        if (command_line[index] == '"') {
            quoted = !quoted;
        } else if (command_line[index] == ' ' && !quoted) {
            break;
        }
    }
    const std::string_view white_space = " \t\n\v\f\r";
    while (index < command_line.size() &&
           white_space.find(command_line[index]) != std::string_view::npos) {
        ++index;
    }
    return std::string(command_line.substr(std::min(index, command_line.size())));
}

std::string convert(std::string_view listing)
{
    const std::vector<std::string> lines = lines_of(delivered_bytes(listing));
    const std::string letters = "ABCDEFGHIJKLMNOP";
    std::string converted = "Converted MML\r\n180\r\n";
    for (int channel = 1; channel <= 16; ++channel) {
        const std::string marker = marker_line_of(channel);
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (lines[line] == marker) {
                const std::string note = line + 1 < lines.size() ? lines[line + 1] : "";
                converted += letters[channel - 1];
                converted.append(" ").append(written_note(note)).append("\r\n");
                break;
            }
        }
    }
    return converted;
}

std::vector<std::uint64_t> marker_lines(std::string_view listing)
{
    std::vector<std::uint64_t> numbers;
    const std::vector<std::string> lines = lines_of(delivered_bytes(listing), &numbers);
    std::vector<std::uint64_t> found(16, 0);
    for (int channel = 1; channel <= 16; ++channel) {
        const std::string marker = marker_line_of(channel);
        const auto line = std::find(lines.begin(), lines.end(), marker);
        if (line != lines.end()) {
            found[static_cast<std::size_t>(channel - 1)] =
                numbers[static_cast<std::size_t>(line - lines.begin())];
        }
    }
    return found;
}

} // namespace naive_model
