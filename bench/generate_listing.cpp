// Writes a benchmark channel listing: short CR LF lines of 10 to 40 bytes,
// seeded so that every run gets the same bytes.
//
//   generate_listing OUTPUT MEBIBYTES scattered|front
//
// "scattered": the marker lines of channels 1 to 15 spread through the file
// and channel 16 absent, so a reader must go to the end. "front": all sixteen
// markers and their notes first, then filler.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view note_bytes = "cdefgab CDEFGAB#&+<>12345678o";

std::string filler_line(std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> length(8, 38);
    std::uniform_int_distribution<std::size_t> pick(0, note_bytes.size() - 1);
    std::string line;
    for (std::size_t count = length(random); count > 0; --count) {
        line += note_bytes[pick(random)];
    }
    return line + "\r\n";
}

std::string marker_and_note(int channel, std::mt19937& random)
{
    return "Channel: " + std::to_string(channel) + "\r\n" + filler_line(random);
}

} // namespace

int main(int argument_count, char** arguments)
{
    if (argument_count != 4) {
        std::fputs("usage: generate_listing OUTPUT MEBIBYTES scattered|front\n", stderr);
        return 2;
    }
    const std::size_t size = std::strtoull(arguments[2], nullptr, 10) << 20;
    const bool front = std::string_view(arguments[3]) == "front";
    std::FILE* output = std::fopen(arguments[1], "wb");
    if (output == nullptr) {
        std::perror(arguments[1]);
        return 1;
    }
    std::mt19937 random(20261222);
    std::string block;
    std::size_t written = 0;
    int next_channel = 1;
    if (front) {
        for (int channel = 1; channel <= 16; ++channel) {
            block += marker_and_note(channel, random);
        }
    }
    while (written + block.size() < size) {
        // Channels 1 to 15 at even steps through the file.
        if (!front && next_channel <= 15 && written >= size / 16 * next_channel) {
            block += marker_and_note(next_channel++, random);
        }
        block += filler_line(random);
        if (block.size() >= 1 << 16) {
            written += std::fwrite(block.data(), 1, block.size(), output);
            block.clear();
        }
    }
    written += std::fwrite(block.data(), 1, block.size(), output);
    return std::fclose(output) == 0 ? 0 : 1;
}
