// Writes a benchmark channel listing, seeded so that every run gets the same
// bytes. A shape is a pool of filler lines drawn at random; the marker lines
// of channels 1 to 15, each with its note, stand at even steps through the
// file and channel 16 is absent, so a reader must go to the end. With
// "front", all sixteen markers and their notes come first instead.
//
//   generate_listing OUTPUT MEBIBYTES SHAPE [front]
//
// Shapes: notes random key_value c_keys lf_only long_lines word_colon
// near_misses found_pairs letter_misses stray_cr long_markers word_only one_x
// small_twelve miss_mix.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using line_pool = std::function<std::string(std::mt19937&, int channels_found)>;

std::size_t pick(std::mt19937& random, std::size_t low, std::size_t high)
{
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

std::string random_bytes(std::mt19937& random, std::string_view alphabet, std::size_t length)
{
    std::string text;
    for (; length > 0; --length) {
        text += alphabet[pick(random, 0, alphabet.size() - 1)];
    }
    return text;
}

std::string one_of(std::mt19937& random, const std::vector<std::string>& lines)
{
    return lines[pick(random, 0, lines.size() - 1)];
}

constexpr std::string_view note_bytes = "cdefgab CDEFGAB#&+<>12345678o";
constexpr std::string_view printable =
    " !\"#$%&'()*+,-./"
    "0123456789;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

std::string note_line(std::mt19937& random)
{
    return random_bytes(random, note_bytes, pick(random, 8, 38));
}

// Short random text, four lines in five with a ':' somewhere in it.
std::string random_line(std::mt19937& random)
{
    std::string line = random_bytes(random, printable, pick(random, 8, 38));
    if (pick(random, 0, 4) != 0) {
        line[pick(random, 0, line.size() - 1)] = ':';
    }
    return line;
}

const std::map<std::string, line_pool, std::less<>> shapes = {
    {"notes", [](std::mt19937& random, int) { return note_line(random) + "\r\n"; }},
    {"random", [](std::mt19937& random, int) { return random_line(random) + "\r\n"; }},
    {"key_value",
     [](std::mt19937& random, int) {
         return one_of(random,
                       {"Volume: 64", "Instrument: Piano", "Tempo: 120", "Title: Song",
                        "Key: C major", "Author: nobody", "Octave: 4", "Pan: 0"}) +
             "\r\n";
     }},
    // Half the keys start with a 'C', in no order a branch could learn.
    {"c_keys",
     [](std::mt19937& random, int) {
         return one_of(random,
                       {"Comment: 12", "Chord: Am", "Chorus: 3", "Copyright: 2026 nobody",
                        "Clef: treble", "Volume: 64", "Tempo: 120", "Title: Song", "Key: C major",
                        "Octave: 4"}) +
             "\r\n";
     }},
    {"lf_only", [](std::mt19937& random, int) { return random_line(random) + "\n"; }},
    {"long_lines",
     [](std::mt19937& random, int) {
         std::string line = random_bytes(random, printable, 3998);
         for (std::size_t colon = pick(random, 0, 99); colon < line.size();
              colon += pick(random, 20, 200)) {
             line[colon] = ':';
         }
         return line + "\r\n";
     }},
    {"word_colon",
     [](std::mt19937& random, int) {
         return one_of(random,
                       {"Chorus: 3", "Chapter: 2", "Channels: 2", "Chord: C", "Change: 1",
                        "Choir: 4", "Chime: 5"}) +
             "\r\n";
     }},
    {"near_misses",
     [](std::mt19937& random, int) {
         return one_of(random,
                       {"Channel: 17", "Channel:1", "channel: 2", "Channel: 0", "Channel: 01",
                        "Channel: 1 ", "Channel:  3", "Channel: 20"}) +
             "\r\n";
     }},
    {"found_pairs",
     [](std::mt19937& random, int channels_found) {
         if (channels_found == 0) {
             return note_line(random) + "\r\n";
         }
         return "Channel: " + std::to_string(pick(random, 1, channels_found)) + "\r\n" +
             note_line(random) + "\r\n";
     }},
    // Marker lines of channels still wanted, but for one letter of
    // "Channel" or the blank: they pass chan2mml's line-start and number
    // tests and fail only its last.
    {"letter_misses",
     [](std::mt19937& random, int channels_found) {
         std::string line =
             "Channel: " + std::to_string(pick(random, channels_found + 1, 16)) + "\r\n";
         // The bytes that the line-start test leaves: "h", "a", the second "n",
         // "e", "l" and the blank.
         constexpr std::size_t left_to_the_letters[] = {1, 2, 4, 5, 6, 8};
         line[left_to_the_letters[pick(random, 0, 5)]] = 'x';
         return line;
     }},
    {"stray_cr",
     [](std::mt19937& random, int) {
         return one_of(random, {"Channel: 16\rA", "Channel: 16\r\r", "Channel: 16\r c d e"}) +
             "\r\n";
     }},
    // Lines of 70,000 bytes, longer than a piece, with the text of a marker
    // line for a channel still to be found inside their first piece, where
    // it is no marker.
    {"long_markers",
     [](std::mt19937& random, int channels_found) {
         std::string line = random_bytes(random, printable, 70000);
         for (std::size_t at = pick(random, 1, 999); at < 60000; at += pick(random, 1000, 9000)) {
             line.replace(at, 11,
                          "Channel: " + std::to_string(pick(random, channels_found + 1, 16)) + " ");
         }
         return line + "\r\n";
     }},
    // Built against the explanation of --check: every line the word alone,
    // every line a near miss of one channel, and near misses of ten kinds
    // in no order.
    {"word_only", [](std::mt19937&, int) { return std::string("Channel\r\n"); }},
    {"one_x", [](std::mt19937&, int) { return std::string("Channel: 1x\r\n"); }},
    {"small_twelve", [](std::mt19937&, int) { return std::string("channel: 12\r\n"); }},
    {"miss_mix",
     [](std::mt19937& random, int) {
         return one_of(random,
                       {"Channel 3", "channel: 5", "Channel: 7 (piano)", "\"Channel: 9\"",
                        "Channel: one", "Ch: 2", "Channel : 4", "Channel: 17", "Channel:6",
                        "Channel: 016"}) +
             "\r\n";
     }},
};

std::string marker_and_note(int channel, std::mt19937& random)
{
    return "Channel: " + std::to_string(channel) + "\r\n" + note_line(random) + "\r\n";
}

} // namespace

int main(int argument_count, char** arguments)
{
    const auto shape = argument_count >= 4 ? shapes.find(arguments[3]) : shapes.end();
    const bool front = argument_count == 5 && std::string_view(arguments[4]) == "front";
    if (shape == shapes.end() || argument_count > 5 || (argument_count == 5 && !front)) {
        std::fputs("usage: generate_listing OUTPUT MEBIBYTES SHAPE [front]\n", stderr);
        return 2;
    }
    const std::size_t size = std::strtoull(arguments[2], nullptr, 10) << 20;
    std::FILE* output = std::fopen(arguments[1], "wb");
    if (output == nullptr) {
        std::perror(arguments[1]);
        return 1;
    }
    std::mt19937 random(20261222);
    std::string block;
    std::size_t written = 0;
    int channels_found = 0;
    if (front) {
        for (int channel = 1; channel <= 16; ++channel) {
            block += marker_and_note(channel, random);
        }
        channels_found = 16;
    }
    while (written + block.size() < size) {
        // Channel 1 first, then channels up to 15 at even steps.
        if (channels_found < 15 && written + block.size() >= size / 15 * channels_found) {
            block += marker_and_note(++channels_found, random);
        }
        block += shape->second(random, channels_found);
        if (block.size() >= 1 << 16) {
            written += std::fwrite(block.data(), 1, block.size(), output);
            block.clear();
        }
    }
    written += std::fwrite(block.data(), 1, block.size(), output);
    return std::fclose(output) == 0 ? 0 : 1;
}
