#include "convert/explanation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "convert/lane_operations.h"
#include "convert/listing_format.h"
#include "convert/marker_search.h"

namespace {

constexpr std::size_t block_size = 64;
// Bytes held before and after the block being read: every line that may be
// a marker line or a near miss, seen from its "l", lies within them.
constexpr std::size_t margin = 64;
constexpr std::size_t window_size = 256 * 1024;
constexpr std::size_t page_size = 4096;
// The first bytes of a file, which tell text from other files and UTF-16.
constexpr std::size_t start_window = 1024;
constexpr std::uint64_t no_position = std::numeric_limits<std::uint64_t>::max();

// "Channe" comes before the "l" of every marker line and near miss.
constexpr std::size_t word_before_l = 6;

// The bytes of a block that the scan stops at, bit n for byte n.
struct block_masks {
    std::uint64_t line_feeds;
    std::uint64_t end_marks;
    // An "l" of either case followed by a colon, a blank, a control byte or
    // the first byte of a byte-order mark, but not by a colon and a printable
    // byte that is no digit. Every marker line and every near miss holds
    // one, the end of "Channel", and few other lines do. The
    // lanes leave out more: an "l" without "channe" before it, and, where
    // the instruction set has a table lookup, one whose line can tell
    // nothing now by the number behind it (see closed_ells).
    std::uint64_t candidates;
    // The LFs of the blocks before this one in the same call.
    std::uint64_t line_feeds_before;
};

// The numbers behind the colon of a line that close it, 0xFF for closed: the
// number of a channel found or of one whose near misses are all kept, or one
// naming no channel once those near misses are all kept. The marker tables
// are for a number that may be a marker line's, which only its channel's
// being found closes. Indexed by a digit, as the lanes look them up.
struct closed_numbers {
    // The numbers 0 to 9, by their digit.
    char near_one[16];
    char marker_one[16];
    // 10 to 19, by their second digit.
    char near_teen[16];
    char marker_teen[16];
    // 20 to 99.
    char other_two;
};

// The first byte of a byte-order mark, which may stand between the "l" and
// what follows it.
constexpr unsigned char mark_first_byte = static_cast<unsigned char>(byte_order_mark_bytes[0]);

// The blocks' masks, `count` blocks from `bytes` on, and one more entry
// past them for the LFs of them all; reads eight bytes past the last block,
// and, unless `first_in_file`, six bytes before the first.
using masks_function = void (*)(const unsigned char* bytes, std::size_t count, block_masks* masks,
                                const closed_numbers& closed, bool first_in_file);

void portable_masks(const unsigned char* bytes, std::size_t count, block_masks* masks,
                    const closed_numbers&, bool)
{
    std::uint64_t line_feeds = 0;
    for (std::size_t block = 0; block < count; ++block, bytes += block_size) {
        block_masks& found = masks[block];
        found = {0, 0, 0, line_feeds};
        for (std::size_t index = 0; index < block_size; ++index) {
            const unsigned char here = bytes[index];
            const unsigned char next = bytes[index + 1];
            const std::uint64_t bit = std::uint64_t{1} << index;
            found.line_feeds |= here == '\n' ? bit : 0;
            found.end_marks |= here == static_cast<unsigned char>(end_of_data) ? bit : 0;
            const unsigned char after_next = bytes[index + 2];
            const bool other_byte =
                after_next > ' ' && after_next < 0x80 && (after_next < '0' || after_next > '9');
            const bool follows =
                (next == ':' && !other_byte) || next <= ' ' || next == mark_first_byte;
            found.candidates |= (here | 0x20) == 'l' && follows ? bit : 0;
        }
        line_feeds += static_cast<std::uint64_t>(std::popcount(found.line_feeds));
    }
    masks[count] = {0, 0, 0, line_feeds};
}

#ifdef CHAN2MML_SSE2_SEARCH

namespace sse2_blocks {
#include "convert/explanation_lanes.inc"
}

void sse2_masks(const unsigned char* bytes, std::size_t count, block_masks* masks,
                const closed_numbers& closed, bool first_in_file)
{
    sse2_blocks::masks_in_lanes<sse2_operations>(bytes, count, masks, closed, first_in_file);
}

#endif

#ifdef CHAN2MML_AVX2_SEARCH

CHAN2MML_BEGIN_AVX2

namespace avx2_blocks {
#include "convert/explanation_lanes.inc"
}

void avx2_masks(const unsigned char* bytes, std::size_t count, block_masks* masks,
                const closed_numbers& closed, bool first_in_file)
{
    avx2_blocks::masks_in_lanes<avx2_operations>(bytes, count, masks, closed, first_in_file);
}

CHAN2MML_END_AVX2

#endif

masks_function masks_by(search_path path)
{
    switch (path) {
    case search_path::portable:
        break;
#ifdef CHAN2MML_SSE2_SEARCH
    case search_path::sse2:
        return sse2_masks;
#endif
#ifdef CHAN2MML_AVX2_SEARCH
    case search_path::avx2:
        return avx2_masks;
#endif
    default:
        break;
    }
    return portable_masks;
}

std::uint64_t below(unsigned index)
{
    return index >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << index) - 1;
}

unsigned last_bit(std::uint64_t bits)
{
    return 63 - static_cast<unsigned>(std::countl_zero(bits));
}

// Whether the bytes before an "l" spell "channe" in any case, or hold a NUL
// or a byte of a byte-order mark, which a near miss may hold inside its word.
bool may_spell_channe(const char* bytes)
{
    constexpr std::string_view letters = "channe";
    unsigned differs = 0;
    bool passed_over = false;
    for (std::size_t index = 0; index < word_before_l; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        differs |= (byte | 0x20u) ^ static_cast<unsigned char>(letters[index]);
        passed_over |= byte == 0 || byte >= 0x80;
    }
    return differs == 0 || passed_over;
}

bool is_blank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r';
}

// What the end of `line` tells of it as a near miss: the channel its number
// names, 0 for none, when it ends in digits and blanks; no_near_miss when it
// ends in any other byte that a near miss cannot end in; unsettled when only
// the whole test can tell (a NUL or a byte-order mark may stand behind the
// digits).
constexpr int no_near_miss = -2;
constexpr int unsettled = -1;

int trailing_channel(std::string_view line)
{
    std::size_t end = line.size();
    while (end > 0 && is_blank(line[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') {
        --start;
    }
    if (start == end) {
        const auto last = static_cast<unsigned char>(end > 0 ? line[end - 1] : 0);
        return end > 0 && last != 0 && last < 0x80 ? no_near_miss : unsettled;
    }
    int number = 0;
    for (std::size_t index = start; index < end && number <= channel_count; ++index) {
        number = number * 10 + (line[index] - '0');
    }
    return number >= 1 && number <= channel_count ? number : 0;
}

// A short line's bytes, the rest zero, and its length; 0 for no line.
struct line_key {
    std::array<std::uint64_t, 2> bytes;
    std::uint64_t length;

    bool operator==(const line_key&) const = default;
};

// The first `count` bytes of the eight at `bytes`, the others zero.
std::uint64_t first_bytes(const char* bytes, std::size_t count)
{
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if (count >= sizeof value) {
        return value;
    }
    if constexpr (std::endian::native == std::endian::little) {
        return value & ((std::uint64_t{1} << (8 * count)) - 1);
    } else {
        return value & ~(~std::uint64_t{0} >> (8 * count));
    }
}

// Reads sixteen bytes, of which the line's first `length` count.
line_key key_of(const char* line, std::size_t length)
{
    constexpr std::size_t half = sizeof(std::uint64_t);
    return {
        {first_bytes(line, length), first_bytes(line + half, length > half ? length - half : 0)},
        length};
}

std::size_t slot_of(const line_key& key, std::size_t slots)
{
    const std::uint64_t mixed =
        (key.bytes[0] * 0x9E3779B97F4A7C15u) ^ (key.bytes[1] * 0xC2B2AE3D27D4EB4Fu) ^ key.length;
    return static_cast<std::size_t>((mixed ^ (mixed >> 29)) % slots);
}

// Which UTF-16 the first bytes of a file are in, if any: a byte-order mark,
// or a NUL in nearly every other byte and nearly none between.
file_cause utf16_of(std::string_view start)
{
    if (start.starts_with("\xFF\xFE")) {
        return file_cause::utf16_little_endian;
    }
    if (start.starts_with("\xFE\xFF")) {
        return file_cause::utf16_big_endian;
    }
    const std::size_t pairs = start.size() / 2;
    std::size_t nul_first = 0;
    std::size_t nul_second = 0;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        nul_first += start[2 * pair] == '\0' ? 1 : 0;
        nul_second += start[2 * pair + 1] == '\0' ? 1 : 0;
    }
    if (pairs < 2) {
        return file_cause::none;
    }
    if (nul_second * 4 >= pairs * 3 && nul_first * 4 <= pairs) {
        return file_cause::utf16_little_endian;
    }
    if (nul_first * 4 >= pairs * 3 && nul_second * 4 <= pairs) {
        return file_cause::utf16_big_endian;
    }
    return file_cause::none;
}

// One pass over a listing. Positions are file offsets; the buffer holds the
// bytes from `base_` on.
class explainer {
public:
    explainer(const listing_source& source, search_path path)
        : source_(source), masks_of_(masks_by(path)),
          buffer_(new unsigned char[page_size + capacity + block_size + margin + 1]),
          bytes_(buffer_.get() +
                 (page_size - reinterpret_cast<std::uintptr_t>(buffer_.get()) % page_size) %
                     page_size)
    {
    }

    std::optional<listing_explanation> run();

private:
    static constexpr std::size_t capacity = window_size + 2 * margin;

    std::uint64_t position(std::size_t index) const { return base_ + index; }
    const char* at(std::uint64_t file_offset) const
    {
        return reinterpret_cast<const char*>(bytes_) + (file_offset - base_);
    }
    bool data_ended() const { return data_end_ != no_position; }

    // Reads until `wanted` bytes are held or the file ends.
    void read_until(std::size_t wanted);
    // Drops what lies more than a margin behind the scan, then reads a block
    // and a margin ahead of it.
    void refill();
    void look_at_start();
    void scan_block(const block_masks& found);
    // Counts the LFs of the blocks from `from` on that hold nothing else to
    // look at, and gives how many they are.
    std::size_t quiet_blocks(std::size_t from, std::size_t count);
    closed_numbers closed() const;
    void look_at(unsigned index, std::uint64_t line_feeds, bool in_data);
    // Whether the piece is a marker line.
    bool record_marker(std::uint64_t piece_start, std::uint64_t line_number, bool in_data);
    // `line_feed` is where the line ends, when the block being read shows it.
    void record_near_miss(std::uint64_t line_start, std::uint64_t line_feed,
                          std::uint64_t line_number);
    // Where the bytes a line may use end: the data's end or the file's.
    std::uint64_t readable_end(bool in_data) const
    {
        return in_data && data_ended() ? data_end_ : position(held_);
    }
    listing_explanation finish();

    const listing_source& source_;
    const masks_function masks_of_;
    std::unique_ptr<unsigned char[]> buffer_;
    // Page-aligned inside buffer_, and base_ a whole number of pages: each
    // byte stands at its file offset within a page, which the kernel copies
    // from the page cache fastest.
    unsigned char* bytes_;
    // The masks of the blocks from scan_ on, and the LFs of them all.
    std::array<block_masks, 257> masks_;
    std::uint64_t base_ = 0;
    std::size_t held_ = 0;
    std::size_t scan_ = 0;
    bool at_end_ = false;
    bool failed_ = false;

    std::uint64_t data_start_ = 0;
    std::uint64_t data_end_ = no_position;
    // LFs before the block being read, and the position just past the last.
    std::uint64_t line_feeds_ = 0;
    std::uint64_t after_line_feed_ = 0;
    std::uint64_t line_feeds_in_data_ = 0;
    bool cr_in_data_ = false;
    file_cause start_cause_ = file_cause::none;
    // The start of the last line given the near-miss test.
    std::uint64_t tested_line_ = no_position;

    listing_explanation explanation_;
    int found_count_ = 0;
    // How often a channel was found or a near miss kept.
    std::uint64_t changes_ = 0;
    // Short lines that told nothing, by slot_of.
    std::array<line_key, 64> idle_lines_{};
    std::array<std::size_t, channel_count + 1> near_miss_counts_{};
};

void explainer::read_until(std::size_t wanted)
{
    while (!at_end_ && held_ < wanted) {
        const std::ptrdiff_t count =
            source_(std::span<char>(reinterpret_cast<char*>(bytes_) + held_, capacity - held_));
        if (count <= 0) {
            failed_ = count < 0;
            at_end_ = true;
            // Past the end the masks find nothing.
            std::memset(bytes_ + held_, 0xFF, block_size + margin + 1);
            break;
        }
        held_ += static_cast<std::size_t>(count);
    }
}

void explainer::refill()
{
    const std::size_t kept_from = scan_ > margin ? (scan_ - margin) / page_size * page_size : 0;
    std::memmove(bytes_, bytes_ + kept_from, held_ - kept_from);
    base_ += kept_from;
    held_ -= kept_from;
    scan_ -= kept_from;
    read_until(scan_ + block_size + margin);
}

void explainer::look_at_start()
{
    read_until(start_window);
    const std::string_view start(reinterpret_cast<const char*>(bytes_),
                                 std::min(held_, start_window));
    start_cause_ = utf16_of(start);
    if (start_cause_ == file_cause::none && start.find('\0') != std::string_view::npos) {
        start_cause_ = file_cause::not_text;
    }
    // As the conversion does, the data starts past a UTF-8 byte-order mark.
    if (start.starts_with(byte_order_mark_bytes)) {
        data_start_ = byte_order_mark_bytes.size();
    }
    after_line_feed_ = data_start_;
}

bool explainer::record_marker(std::uint64_t piece_start, std::uint64_t line_number, bool in_data)
{
    // The piece's text ends at its line end, a NUL, or the end of what may
    // be read; the longest marker line and its CR LF settle it.
    const char* const text = at(piece_start);
    // Most pieces are told by their first bytes. These are held: past the end
    // of the data stands its Ctrl-Z, past the end of the file bytes that no
    // marker line holds.
    if (std::memcmp(text, marker_prefix.data(), marker_prefix.size()) != 0) {
        return false;
    }
    const std::uint64_t limit = std::min(readable_end(in_data), piece_start + settling_length);
    std::size_t length = marker_prefix.size();
    while (piece_start + length < limit && text[length] != '\n' && text[length] != '\0') {
        ++length;
    }
    if (length > 0 && piece_start + length < limit && text[length] == '\n' &&
        text[length - 1] == '\r') {
        --length;
    }
    const std::optional<int> channel = marker_channel(std::string_view(text, length));
    if (!channel) {
        return false;
    }
    channel_explanation& explained = explanation_.channels[static_cast<std::size_t>(*channel - 1)];
    if (explained.found) {
        return true;
    }
    if (in_data) {
        explained.found = found_channel{line_number, line_number + 1};
        ++found_count_;
        ++changes_;
    } else if (!explained.marker_past_end) {
        explained.marker_past_end = line_number;
    }
    return true;
}

void explainer::record_near_miss(std::uint64_t line_start, std::uint64_t line_feed,
                                 std::uint64_t line_number)
{
    tested_line_ = line_start;
    const std::uint64_t limit = std::min(readable_end(true), line_start + longest_near_miss + 2);
    std::uint64_t line_end = std::min(line_feed, limit);
    if (line_feed == no_position) {
        const std::uint64_t from = line_start + word_before_l;
        const void* const found =
            from < limit ? std::memchr(at(from), '\n', limit - from) : nullptr;
        line_end = found != nullptr ? line_start +
                static_cast<std::uint64_t>(static_cast<const char*>(found) - at(line_start))
                                    : limit;
    }
    if (line_end == limit && limit != readable_end(true)) {
        return;
    }
    std::string_view line(at(line_start), line_end - line_start);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (line.size() > longest_near_miss) {
        return;
    }
    const auto open = [&](int channel) {
        return near_miss_counts_[static_cast<std::size_t>(channel)] < most_near_misses &&
            (channel == 0 || !explanation_.channels[static_cast<std::size_t>(channel - 1)].found);
    };
    if (const int hint = trailing_channel(line);
        hint == no_near_miss || (hint >= 0 && !open(hint))) {
        return;
    }
    if (std::optional<near_miss> miss = near_miss_of(line, line_number);
        miss && open(miss->channel)) {
        ++near_miss_counts_[static_cast<std::size_t>(miss->channel)];
        explanation_.near_misses.push_back(std::move(*miss));
        ++changes_;
    }
}

void explainer::look_at(unsigned index, std::uint64_t line_feeds, bool in_data)
{
    const std::uint64_t ell = position(scan_ + index);
    const std::uint64_t earlier = line_feeds & below(index);
    std::uint64_t line_start =
        earlier != 0 ? position(scan_ + last_bit(earlier) + 1) : after_line_feed_;
    if (!in_data) {
        // Past the Ctrl-Z, the byte behind it starts a line to the eye.
        line_start = std::max(line_start, data_end_ + 1);
    }
    if (ell - line_start < word_before_l || !may_spell_channe(at(ell - word_before_l))) {
        return;
    }
    const std::uint64_t later = line_feeds & ~below(index + 1);
    const std::uint64_t line_feed =
        later != 0 ? position(scan_ + static_cast<unsigned>(std::countr_zero(later))) : no_position;
    // A short line whose bytes were seen before and told nothing tells
    // nothing now: what it could tell (a channel found, a near miss of a
    // channel still open) only ever shrinks.
    const bool keyed = in_data && !data_ended() && line_feed != no_position &&
        line_feed - line_start <= sizeof(line_key::bytes) && line_start != tested_line_;
    line_key key{};
    std::size_t slot = 0;
    if (keyed) {
        key = key_of(at(line_start), static_cast<std::size_t>(line_feed - line_start));
        slot = slot_of(key, idle_lines_.size());
        if (idle_lines_[slot] == key) {
            return;
        }
    }
    const std::uint64_t changes = changes_;
    const std::uint64_t line_number =
        line_feeds_ + static_cast<std::uint64_t>(std::popcount(earlier)) + 1;
    // A long line is read in pieces, and a marker line may start any of them.
    const std::uint64_t word_start = ell - word_before_l;
    const bool marker = (word_start - line_start) % longest_piece == 0 &&
        record_marker(word_start, line_number, in_data);
    if (!marker && in_data && ell - line_start <= longest_near_miss && line_start != tested_line_) {
        record_near_miss(line_start, line_feed, line_number);
    }
    if (keyed && changes_ == changes) {
        idle_lines_[slot] = key;
    }
}

closed_numbers explainer::closed() const
{
    const auto near_closed = [&](int channel) {
        return near_miss_counts_[static_cast<std::size_t>(channel)] >= most_near_misses ||
            (channel != 0 && explanation_.channels[static_cast<std::size_t>(channel - 1)].found);
    };
    const auto marker_closed = [&](int channel) {
        return channel == 0 || channel > channel_count
            ? near_closed(0)
            : explanation_.channels[static_cast<std::size_t>(channel - 1)].found.has_value();
    };
    const auto mark = [](bool closed) { return closed ? '\xFF' : '\0'; };
    closed_numbers numbers{};
    for (int digit = 0; digit < 10; ++digit) {
        numbers.near_one[digit] = mark(near_closed(digit));
        numbers.marker_one[digit] = mark(marker_closed(digit));
        const int teen = 10 + digit;
        numbers.near_teen[digit] = mark(near_closed(teen <= channel_count ? teen : 0));
        numbers.marker_teen[digit] = mark(marker_closed(teen));
    }
    numbers.other_two = mark(near_closed(0));
    return numbers;
}

std::size_t explainer::quiet_blocks(std::size_t from, std::size_t count)
{
    if (line_feeds_ == 0 || at_end_) {
        return 0;
    }
    std::size_t block = from;
    while (block < count && (masks_[block].candidates | masks_[block].end_marks) == 0) {
        ++block;
    }
    line_feeds_ += masks_[block].line_feeds_before - masks_[from].line_feeds_before;
    for (std::size_t last = block; last > from; --last) {
        if (const std::uint64_t line_feeds = masks_[last - 1].line_feeds; line_feeds != 0) {
            after_line_feed_ =
                position(scan_ + (last - 1 - from) * block_size + last_bit(line_feeds) + 1);
            break;
        }
    }
    return block - from;
}

void explainer::scan_block(const block_masks& found)
{
    block_masks masks = found;
    const std::uint64_t valid = below(static_cast<unsigned>(std::min(block_size, held_ - scan_)));
    masks.line_feeds &= valid;
    masks.end_marks &= valid;
    masks.candidates &= valid;
    std::uint64_t data_bits = valid;
    if (!data_ended() && masks.end_marks != 0) {
        const auto mark = static_cast<unsigned>(std::countr_zero(masks.end_marks));
        data_bits = below(mark);
        data_end_ = position(scan_ + mark);
        line_feeds_in_data_ =
            line_feeds_ + static_cast<std::uint64_t>(std::popcount(masks.line_feeds & data_bits));
        explanation_.end_mark_line = line_feeds_in_data_ + 1;
    } else if (data_ended()) {
        data_bits = 0;
    }
    if (!cr_in_data_ && line_feeds_ == 0 && (masks.line_feeds & data_bits) == 0 && data_bits != 0) {
        cr_in_data_ = std::memchr(bytes_ + scan_, '\r',
                                  static_cast<std::size_t>(std::popcount(data_bits))) != nullptr;
    }
    for (std::uint64_t bits = masks.candidates; bits != 0 && found_count_ < channel_count;
         bits &= bits - 1) {
        const auto index = static_cast<unsigned>(std::countr_zero(bits));
        look_at(index, masks.line_feeds, (data_bits >> index & 1) != 0);
    }
    line_feeds_ += static_cast<std::uint64_t>(std::popcount(masks.line_feeds));
    if (masks.line_feeds != 0) {
        after_line_feed_ = position(scan_ + last_bit(masks.line_feeds) + 1);
    }
}

listing_explanation explainer::finish()
{
    if (!data_ended()) {
        data_end_ = position(held_);
        line_feeds_in_data_ = line_feeds_;
        explanation_.end_mark_line.reset();
    }
    std::erase_if(explanation_.near_misses, [&](const near_miss& miss) {
        return miss.channel != 0 &&
            explanation_.channels[static_cast<std::size_t>(miss.channel - 1)].found;
    });
    const bool marker_past_end =
        std::any_of(explanation_.channels.begin(), explanation_.channels.end(),
                    [](const channel_explanation& channel) { return channel.marker_past_end; });
    if (!marker_past_end) {
        explanation_.end_mark_line.reset();
    }
    if (found_count_ == 0) {
        if (data_end_ <= data_start_) {
            // Unless a Ctrl-Z at its start hides the listing.
            explanation_.cause = marker_past_end ? file_cause::none : file_cause::empty;
        } else if (start_cause_ != file_cause::none &&
                   (start_cause_ != file_cause::not_text || explanation_.near_misses.empty())) {
            // A NUL may stand inside a near miss of a listing, but in UTF-16
            // every line seems to hold some.
            explanation_.cause = start_cause_;
        } else if (line_feeds_in_data_ == 0 && cr_in_data_) {
            explanation_.cause = file_cause::cr_only_line_ends;
        }
    }
    if (explanation_.cause != file_cause::none) {
        explanation_.near_misses.clear();
    }
    return std::move(explanation_);
}

std::optional<listing_explanation> explainer::run()
{
    look_at_start();
    while (found_count_ < channel_count) {
        if (!at_end_ && held_ < scan_ + block_size + margin) {
            refill();
        }
        if (scan_ >= held_) {
            break;
        }
        // The blocks whose margin ahead is held, or at the end every one left.
        const std::size_t ready = at_end_ ? (held_ - scan_ + block_size - 1) / block_size
                                          : (held_ - margin - scan_) / block_size;
        const std::size_t count = std::min(ready, masks_.size() - 1);
        masks_of_(bytes_ + scan_, count, masks_.data(), closed(), position(scan_) == 0);
        std::size_t block = 0;
        while (block < count && found_count_ < channel_count) {
            const std::size_t quiet = quiet_blocks(block, count);
            block += quiet;
            scan_ += quiet * block_size;
            if (block < count) {
                scan_block(masks_[block]);
                scan_ += block_size;
                ++block;
            }
        }
    }
    if (failed_) {
        return std::nullopt;
    }
    return finish();
}

} // namespace

std::optional<listing_explanation> explain_listing(const listing_source& source, search_path path)
{
    return explainer(source, path).run();
}

bool tells_of_trouble(const listing_explanation& explanation)
{
    return !explanation.near_misses.empty() || explanation.cause != file_cause::none ||
        explanation.end_mark_line.has_value();
}
