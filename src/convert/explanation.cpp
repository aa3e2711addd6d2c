#include "convert/explanation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "convert/listing_format.h"

// SSE2 is there wherever the compiler offers its operations: on every
// x86-64 target, and on WebAssembly when built with them.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define CHAN2MML_SSE2_BLOCKS 1
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t block_size = 64;
// Bytes held before and after the block being read: every line that may be
// a marker line or a near miss, seen from its "l", lies within them.
constexpr std::size_t margin = 64;
constexpr std::size_t window_size = 256 * 1024;
// The first bytes of a file, which tell text from other files and UTF-16.
constexpr std::size_t start_window = 1024;
constexpr std::uint64_t no_position = std::numeric_limits<std::uint64_t>::max();

// The bytes of a block that the scan stops at, bit n for byte n.
struct block_masks {
    std::uint64_t line_feeds;
    std::uint64_t end_marks;
    // An "l" of either case followed by a colon, a blank, a control byte or
    // the first byte of a byte-order mark. Every marker line and every near
    // miss holds one, the end of "Channel", and few other lines do.
    std::uint64_t candidates;
};

#ifdef CHAN2MML_SSE2_BLOCKS

// Reads block_size + 1 bytes.
block_masks masks_of(const unsigned char* bytes)
{
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i end_mark = _mm_set1_epi8(end_of_data);
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i small_l = _mm_set1_epi8('l');
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i mark_start = _mm_set1_epi8(static_cast<char>(0xEF));
    const auto bits = [](__m128i lanes) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes)));
    };
    block_masks masks{0, 0, 0};
    for (int part = 0; part < 4; ++part) {
        const unsigned char* const at = bytes + 16 * part;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i ell = _mm_cmpeq_epi8(_mm_or_si128(here, case_bit), small_l);
        const __m128i blank_or_control = _mm_cmpeq_epi8(_mm_min_epu8(next, blank), next);
        const __m128i follows =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, colon), blank_or_control), _mm_cmpeq_epi8(next, mark_start));
        const int shift = 16 * part;
        masks.line_feeds |= bits(_mm_cmpeq_epi8(here, line_feed)) << shift;
        masks.end_marks |= bits(_mm_cmpeq_epi8(here, end_mark)) << shift;
        masks.candidates |= bits(_mm_and_si128(ell, follows)) << shift;
    }
    return masks;
}

#else

block_masks masks_of(const unsigned char* bytes)
{
    block_masks masks{0, 0, 0};
    for (std::size_t index = 0; index < block_size; ++index) {
        const unsigned char here = bytes[index];
        const unsigned char next = bytes[index + 1];
        const std::uint64_t bit = std::uint64_t{1} << index;
        masks.line_feeds |= here == '\n' ? bit : 0;
        masks.end_marks |= here == static_cast<unsigned char>(end_of_data) ? bit : 0;
        const bool follows = next == ':' || next <= ' ' || next == 0xEF;
        masks.candidates |= (here | 0x20) == 'l' && follows ? bit : 0;
    }
    return masks;
}

#endif

std::uint64_t below(unsigned index)
{
    return index >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << index) - 1;
}

unsigned last_bit(std::uint64_t bits)
{
    return 63 - static_cast<unsigned>(std::countl_zero(bits));
}

// "Channe" comes before the "l" of every marker line and near miss.
constexpr std::uint64_t word_before_l = 6;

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

// The channel the number at the end of `line` names, 0 for none, when the
// line ends in digits and blanks; -1 when only the whole test can tell.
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
        return -1;
    }
    int number = 0;
    for (std::size_t index = start; index < end && number <= channel_count; ++index) {
        number = number * 10 + (line[index] - '0');
    }
    return number >= 1 && number <= channel_count ? number : 0;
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
    explicit explainer(const listing_source& source)
        : source_(source), buffer_(new unsigned char[capacity + block_size + margin + 1])
    {
    }

    std::optional<listing_explanation> run();

private:
    static constexpr std::size_t capacity = window_size + 2 * margin;

    std::uint64_t position(std::size_t index) const { return base_ + index; }
    const char* at(std::uint64_t file_offset) const
    {
        return reinterpret_cast<const char*>(buffer_.get()) + (file_offset - base_);
    }
    bool data_ended() const { return data_end_ != no_position; }

    // Reads until `wanted` bytes are held or the file ends.
    void read_until(std::size_t wanted);
    // Drops what lies more than a margin behind the scan, then reads a block
    // and a margin ahead of it.
    void refill();
    void look_at_start();
    void scan_block();
    void look_at(unsigned index, std::uint64_t line_feeds, bool in_data);
    // Whether the piece is a marker line.
    bool record_marker(std::uint64_t piece_start, std::uint64_t line_number, bool in_data);
    // `line_feed` is where the line ends, when the block being read shows it.
    void record_near_miss(std::uint64_t line_start, std::uint64_t line_feed, std::uint64_t line_number);
    // Where the bytes a line may use end: the data's end or the file's.
    std::uint64_t readable_end(bool in_data) const
    {
        return in_data && data_ended() ? data_end_ : position(held_);
    }
    listing_explanation finish();

    const listing_source& source_;
    std::unique_ptr<unsigned char[]> buffer_;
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
    std::array<std::size_t, channel_count + 1> near_miss_counts_{};
};

void explainer::read_until(std::size_t wanted)
{
    while (!at_end_ && held_ < wanted) {
        const std::ptrdiff_t count =
            source_(std::span<char>(reinterpret_cast<char*>(buffer_.get()) + held_, capacity - held_));
        if (count <= 0) {
            failed_ = count < 0;
            at_end_ = true;
            // Past the end the masks find nothing.
            std::memset(buffer_.get() + held_, 0xFF, block_size + margin + 1);
            break;
        }
        held_ += static_cast<std::size_t>(count);
    }
}

void explainer::refill()
{
    const std::size_t kept_from = scan_ > margin ? scan_ - margin : 0;
    std::memmove(buffer_.get(), buffer_.get() + kept_from, held_ - kept_from);
    base_ += kept_from;
    held_ -= kept_from;
    scan_ -= kept_from;
    read_until(scan_ + block_size + margin);
}

void explainer::look_at_start()
{
    read_until(start_window);
    const std::string_view start(reinterpret_cast<const char*>(buffer_.get()), std::min(held_, start_window));
    start_cause_ = utf16_of(start);
    if (start_cause_ == file_cause::none && start.find('\0') != std::string_view::npos) {
        start_cause_ = file_cause::not_text;
    }
    // As the conversion does, the data starts past a UTF-8 byte-order mark.
    if (start.starts_with("\xEF\xBB\xBF")) {
        data_start_ = 3;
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
    constexpr std::string_view prefix = "Channel: ";
    if (std::memcmp(text, prefix.data(), prefix.size()) != 0) {
        return false;
    }
    const std::uint64_t limit = std::min(readable_end(in_data), piece_start + settling_length);
    std::size_t length = prefix.size();
    while (piece_start + length < limit && text[length] != '\n' && text[length] != '\0') {
        ++length;
    }
    if (length > 0 && piece_start + length < limit && text[length] == '\n' && text[length - 1] == '\r') {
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
    } else if (!explained.marker_past_end) {
        explained.marker_past_end = line_number;
    }
    return true;
}

void explainer::record_near_miss(std::uint64_t line_start, std::uint64_t line_feed, std::uint64_t line_number)
{
    tested_line_ = line_start;
    const std::uint64_t limit = std::min(readable_end(true), line_start + longest_near_miss + 2);
    std::uint64_t line_end = std::min(line_feed, limit);
    if (line_feed == no_position) {
        const std::uint64_t from = line_start + word_before_l;
        const void* const found = from < limit ? std::memchr(at(from), '\n', limit - from) : nullptr;
        line_end = found != nullptr ? line_start + static_cast<std::uint64_t>(static_cast<const char*>(found) - at(line_start))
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
    if (const int hint = trailing_channel(line); hint >= 0 && !open(hint)) {
        return;
    }
    if (std::optional<near_miss> miss = near_miss_of(line, line_number); miss && open(miss->channel)) {
        ++near_miss_counts_[static_cast<std::size_t>(miss->channel)];
        explanation_.near_misses.push_back(std::move(*miss));
    }
}

void explainer::look_at(unsigned index, std::uint64_t line_feeds, bool in_data)
{
    const std::uint64_t ell = position(scan_ + index);
    const std::uint64_t earlier = line_feeds & below(index);
    std::uint64_t line_start = earlier != 0 ? position(scan_ + last_bit(earlier) + 1) : after_line_feed_;
    if (!in_data) {
        // Past the Ctrl-Z, the byte behind it starts a line to the eye.
        line_start = std::max(line_start, data_end_ + 1);
    }
    if (ell - line_start < word_before_l || !may_spell_channe(at(ell - word_before_l))) {
        return;
    }
    const std::uint64_t line_number = line_feeds_ + static_cast<std::uint64_t>(std::popcount(earlier)) + 1;
    // A long line is read in pieces, and a marker line may start any of them.
    const std::uint64_t word_start = ell - word_before_l;
    if ((word_start - line_start) % longest_piece == 0 && record_marker(word_start, line_number, in_data)) {
        return;
    }
    if (in_data && ell - line_start <= longest_near_miss && line_start != tested_line_) {
        const std::uint64_t later = line_feeds & ~below(index + 1);
        record_near_miss(line_start, later != 0 ? position(scan_ + static_cast<unsigned>(std::countr_zero(later))) : no_position,
                         line_number);
    }
}

void explainer::scan_block()
{
    block_masks masks = masks_of(buffer_.get() + scan_);
    const std::uint64_t valid = below(static_cast<unsigned>(std::min(block_size, held_ - scan_)));
    masks.line_feeds &= valid;
    masks.end_marks &= valid;
    masks.candidates &= valid;
    std::uint64_t data_bits = valid;
    if (!data_ended() && masks.end_marks != 0) {
        const auto mark = static_cast<unsigned>(std::countr_zero(masks.end_marks));
        data_bits = below(mark);
        data_end_ = position(scan_ + mark);
        line_feeds_in_data_ = line_feeds_ + static_cast<std::uint64_t>(std::popcount(masks.line_feeds & data_bits));
        explanation_.end_mark_line = line_feeds_in_data_ + 1;
    } else if (data_ended()) {
        data_bits = 0;
    }
    if (!cr_in_data_ && line_feeds_ == 0 && (masks.line_feeds & data_bits) == 0 && data_bits != 0) {
        cr_in_data_ = std::memchr(buffer_.get() + scan_, '\r', static_cast<std::size_t>(std::popcount(data_bits))) != nullptr;
    }
    for (std::uint64_t bits = masks.candidates; bits != 0 && found_count_ < channel_count; bits &= bits - 1) {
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
        return miss.channel != 0 && explanation_.channels[static_cast<std::size_t>(miss.channel - 1)].found;
    });
    const bool marker_past_end = std::any_of(explanation_.channels.begin(), explanation_.channels.end(),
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
        scan_block();
        scan_ += block_size;
    }
    if (failed_) {
        return std::nullopt;
    }
    return finish();
}

} // namespace

std::optional<listing_explanation> explain_listing(const listing_source& source)
{
    return explainer(source).run();
}

bool tells_of_trouble(const listing_explanation& explanation)
{
    return !explanation.near_misses.empty() || explanation.cause != file_cause::none ||
           explanation.end_mark_line.has_value();
}
