#include "convert/explanation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "convert/conversion.h"
#include "convert/listing_format.h"
#include "convert/marker_walk.h"
#include "convert/near_miss_search.h"

namespace {

constexpr std::uint64_t no_offset = std::numeric_limits<std::uint64_t>::max();

// What the first bytes of the file tell of it as a whole, gathered as the
// reader takes them from the source, past any Ctrl-Z.
struct file_start {
    // The first KiB, which tells text from other files and UTF-16.
    std::string first_bytes;
    std::uint64_t first_line_feed = no_offset;
    // A CR not followed by an LF, before the first LF.
    std::uint64_t first_lone_cr = no_offset;
    std::uint64_t given = 0;

    static constexpr std::size_t first_size = 1024;

    void take(std::string_view bytes)
    {
        if (first_bytes.size() < first_size) {
            first_bytes.append(bytes.substr(0, first_size - first_bytes.size()));
        }
        if (first_line_feed == no_offset) {
            const std::size_t line_feed = bytes.find('\n');
            // A CR that ended the bytes before is settled by the first of these.
            if (cr_last && first_lone_cr == no_offset && line_feed != 0) {
                first_lone_cr = given - 1;
            }
            const std::string_view before = bytes.substr(0, line_feed);
            for (std::size_t cr = before.find('\r');
                 cr != std::string_view::npos && first_lone_cr == no_offset;
                 cr = before.find('\r', cr + 1)) {
                if (cr + 1 < bytes.size() && bytes[cr + 1] != '\n') {
                    first_lone_cr = given + cr;
                }
            }
            if (line_feed != std::string_view::npos) {
                first_line_feed = given + line_feed;
            }
            cr_last = bytes.ends_with('\r');
        }
        given += bytes.size();
    }
    bool cr_last = false;
};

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

// Short lines that were given the near-miss test and told nothing. What a
// line could tell (a channel found, a near miss of a channel still open)
// only ever shrinks, so such a line tells nothing when it comes again, and
// listings repeat their lines.
class idle_lines {
public:
    static constexpr std::size_t longest = 24;

    bool holds(std::string_view line) const
    {
        if (line.empty() || line.size() > longest) {
            return false;
        }
        const std::size_t set = set_of(line);
        return equal(slots_[set], line) || equal(slots_[set + 1], line);
    }
    void add(std::string_view line)
    {
        if (line.empty() || line.size() > longest || holds(line)) {
            return;
        }
        // Two lines that meet in one place both stay: lines that come in
        // turns would otherwise push each other out.
        const std::size_t set = set_of(line);
        key& slot = slots_[set].length == 0 ? slots_[set] : slots_[set + 1];
        std::memcpy(slot.bytes.data(), line.data(), line.size());
        slot.length = line.size();
    }

private:
    struct key {
        std::array<char, longest> bytes{};
        std::size_t length = 0;
    };
    static bool equal(const key& slot, std::string_view line)
    {
        return slot.length == line.size() &&
            std::memcmp(slot.bytes.data(), line.data(), line.size()) == 0;
    }
    // The first of the two places a line may stand, from its length and a
    // few of its bytes; the bytes themselves settle it.
    static std::size_t set_of(std::string_view line)
    {
        const std::size_t size = line.size();
        std::uint64_t mixed = size;
        for (const std::size_t index :
             {std::size_t{0}, size / 4, size / 2, size * 3 / 4, size - 1}) {
            mixed = (mixed ^ static_cast<unsigned char>(line[index])) * 0x100000001B3u;
        }
        return static_cast<std::size_t>(mixed >> 40) % (slot_count / 2) * 2;
    }
    static constexpr std::size_t slot_count = 256;
    std::array<key, slot_count> slots_{};
};

// Where the explanation's walk stops: the marker lines the conversion stops
// at, the later marker line of a channel found, and, until the report is
// full, the lines whose word the prefilter finds near their start.
class explanation_stops final : public line_stops {
public:
    explicit explanation_stops(search_path path) : path_(path) {}

    bool may_stop_at(std::string_view held) const override
    {
        if (may_be_wanted_marker(held, markers_)) {
            return true;
        }
        if (!classifying_) {
            return false;
        }
        const std::string_view line = held.substr(0, std::min(held.find('\n'), held.size()));
        // A line not held to its end is looked at once it is read.
        return line.size() == held.size() ||
            (!idle_.holds(line_text(line)) && may_be_near_miss(line_text(line)));
    }

    std::size_t find_stop(std::string_view stretch, std::size_t from) const override
    {
        const std::size_t line =
            classifying_ ? next_line_to_test(stretch, from) : std::string_view::npos;
        // Marker lines are searched for only up to that line, so that each
        // stop costs a search of the bytes before it alone.
        const std::string_view before = stretch.substr(0, line);
        const std::size_t found = find_possible_marker(before.substr(from), markers_, path_);
        return found == std::string_view::npos ? line : from + found;
    }

    // The marker lines to stop at: those of the channels still wanted and
    // of the found channels whose later marker line is still to be named.
    channel_set markers_ = channel_set::all();
    // False once the report is full: then no line is tested.
    bool classifying_ = true;
    idle_lines idle_;

    // A line's text as the reader gives it: without the CR of a CR LF.
    static std::string_view line_text(std::string_view line)
    {
        return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
    }

private:
    // The start of the first line past `from` that the near-miss test is
    // to be given: one whose word the prefilter finds and that is not
    // known to tell nothing; npos when there is none.
    std::size_t next_line_to_test(std::string_view stretch, std::size_t from) const
    {
        for (std::size_t word = find_near_miss_word(stretch, from, path_);
             word != std::string_view::npos; word = find_near_miss_word(stretch, word, path_)) {
            const std::size_t line_start = start_of_line(stretch, from, word);
            if (line_start == std::string_view::npos) {
                ++word;
                continue;
            }
            const std::size_t line_feed = stretch.find('\n', word);
            if (line_feed == std::string_view::npos ||
                !idle_.holds(line_text(stretch.substr(line_start, line_feed - line_start)))) {
                return line_start;
            }
            word = end_of_idle_lines(stretch, end_of_repeats(stretch, line_start, line_feed + 1));
        }
        return std::string_view::npos;
    }

    // Where the copies of the line from `line_start` to `next_line`, which
    // told nothing, that follow it end: the LF before the first line that
    // differs. Listings repeat lines, and a copy tells what the line told.
    static std::size_t end_of_repeats(std::string_view bytes, std::size_t line_start,
                                      std::size_t next_line)
    {
        const std::size_t period = next_line - line_start;
        constexpr std::size_t step = 64;
        std::size_t same_to = next_line;
        while (same_to + step <= bytes.size() &&
               std::memcmp(bytes.data() + same_to, bytes.data() + same_to - period, step) == 0) {
            same_to += step;
        }
        while (same_to < bytes.size() && bytes[same_to] == bytes[same_to - period]) {
            ++same_to;
        }
        // Every byte up to same_to repeats the line; the last LF among them
        // ends the last whole copy.
        const std::size_t last = bytes.substr(0, same_to).rfind('\n');
        return std::max(last, next_line - 1);
    }

    // The LF before the first line from the one after `line_feed` on that
    // is not known to tell nothing. Lines that told nothing come one after
    // another in many listings, in any order; each is looked up at its
    // start, with no search for its word.
    std::size_t end_of_idle_lines(std::string_view bytes, std::size_t line_feed) const
    {
        for (;;) {
            const std::size_t start = line_feed + 1;
            const std::string_view ahead = bytes.substr(start, idle_lines::longest + 2);
            const std::size_t next = ahead.find('\n');
            if (next == std::string_view::npos || !idle_.holds(line_text(ahead.substr(0, next)))) {
                return line_feed;
            }
            line_feed = start + next;
        }
    }

    // The start of the line whose word ends at `word`, where the near-miss
    // test may find it: the word within word_reach of the line start, or
    // right behind a CR; npos for a line that started at or before `from`
    // (the piece the walk stands at was looked at on its own) or where the
    // word stands too far in.
    static std::size_t start_of_line(std::string_view bytes, std::size_t from, std::size_t word)
    {
        const std::size_t nearest = word >= word_reach ? word - word_reach : 0;
        const std::size_t low = std::max(nearest, from);
        const std::string_view before = bytes.substr(low, word - low);
        if (const std::size_t line_feed = before.rfind('\n'); line_feed != std::string_view::npos) {
            return low + line_feed + 1;
        }
        if (!word_behind_cr(bytes, word)) {
            return std::string_view::npos;
        }
        const std::string_view far = bytes.substr(from, word - from);
        const std::size_t line_feed = far.rfind('\n');
        return line_feed == std::string_view::npos ? std::string_view::npos : from + line_feed + 1;
    }

    search_path path_;
};

class explainer {
public:
    explainer(const listing_source& source, search_path path)
        : reader_(
              [this, &source](std::span<char> buffer) {
                  const std::ptrdiff_t count = source(buffer);
                  if (count > 0) {
                      start_.take(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
                  }
                  return count;
              },
              path),
          stops_(path)
    {
        reader_.count_lines();
    }

    std::optional<listing_explanation> run();

private:
    channel_explanation& channel(int number)
    {
        return explanation_.channels[static_cast<std::size_t>(number - 1)];
    }
    // Whether a near miss of `number` (0 for none) would still be kept.
    bool open(int number)
    {
        return near_miss_counts_[static_cast<std::size_t>(number)] < most_near_misses &&
            (number == 0 || !channel(number).found);
    }
    void look_at(const marker_walk::piece& piece);
    void update_stops(const marker_walk& walk);
    void read_past_end(channel_set missing);
    void settle_cause(bool rest_after_mark);

    file_start start_;
    listing_reader reader_;
    explanation_stops stops_;
    listing_explanation explanation_;
    std::array<std::size_t, channel_count + 1> near_miss_counts_{};
    // The found channels whose later marker line is named already.
    channel_set second_named_ = channel_set::none();
    int found_count_ = 0;
    // The file offset at which the data ended.
    std::uint64_t data_end_ = 0;
};

void explainer::look_at(const marker_walk::piece& piece)
{
    if (piece.note_of != 0) {
        found_channel& found = *channel(piece.note_of).found;
        found.note_line = piece.line;
        found.track_text = converted_note_text(piece.text);
    }
    if (piece.marker != 0) {
        channel(piece.marker).found = found_channel{piece.line, piece.line + 1, {}};
        ++found_count_;
        return;
    }
    if (const std::optional<int> marker = marker_channel(piece.text)) {
        // Not wanted, so found before; named once, then it tells nothing.
        if (!second_named_.contains(*marker)) {
            second_named_.add(*marker);
            channel(*marker).second_marker = piece.line;
        } else {
            stops_.idle_.add(piece.bytes);
        }
        return;
    }
    if (!stops_.classifying_) {
        return;
    }
    // Only a line the prefilter lets through is tested, however it was
    // reached, so that what is kept never depends on how it was reached.
    std::optional<near_miss> miss =
        may_be_near_miss(piece.bytes) ? near_miss_of(piece.bytes, piece.line) : std::nullopt;
    if (miss && open(miss->channel)) {
        ++near_miss_counts_[static_cast<std::size_t>(miss->channel)];
        explanation_.near_misses.push_back(std::move(*miss));
    } else {
        stops_.idle_.add(piece.bytes);
    }
}

void explainer::update_stops(const marker_walk& walk)
{
    channel_set markers = walk.wanted();
    bool full = near_miss_counts_[0] >= most_near_misses;
    for (int number = 1; number <= channel_count; ++number) {
        if (!walk.wanted().contains(number) && !second_named_.contains(number)) {
            markers.add(number);
        }
        full = full && !open(number);
    }
    stops_.markers_ = markers;
    stops_.classifying_ = !full;
}

void explainer::read_past_end(channel_set missing)
{
    bool first = true;
    bool rest = false;
    while (!missing.empty() && reader_.ended_at_mark()) {
        reader_.read_past_mark();
        for (;;) {
            if (!first) {
                reader_.skip_to_possible_marker(missing);
            }
            const std::uint64_t line = reader_.line_number();
            const std::optional<std::string_view> text = reader_.read_text_line();
            if (!text) {
                break;
            }
            rest |= first;
            first = false;
            if (const std::optional<int> marker = marker_channel(*text);
                marker && missing.contains(*marker)) {
                missing.remove(*marker);
                channel(*marker).marker_past_end = line;
            }
            if (missing.empty()) {
                break;
            }
        }
        first = false;
    }
    settle_cause(rest);
}

void explainer::settle_cause(bool rest_after_mark)
{
    const bool marker_past_end = std::any_of(
        explanation_.channels.begin(), explanation_.channels.end(),
        [](const channel_explanation& explained) { return explained.marker_past_end.has_value(); });
    const std::uint64_t data_start =
        start_.first_bytes.starts_with(byte_order_mark_bytes) ? byte_order_mark_bytes.size() : 0;
    // A Ctrl-Z that hides what follows it, where nothing else is found; a
    // Ctrl-Z that closes a listing, as old editors wrote one, is none.
    const bool mark_hides = found_count_ == 0 && (rest_after_mark || data_end_ <= data_start);
    if (!marker_past_end && !mark_hides) {
        explanation_.end_mark_line.reset();
    }
    std::erase_if(explanation_.near_misses, [&](const near_miss& miss) {
        return miss.channel != 0 && channel(miss.channel).found;
    });
    if (found_count_ != 0) {
        return;
    }
    const std::string_view first = start_.first_bytes;
    file_cause cause = utf16_of(first);
    if (cause == file_cause::none && first.find('\0') != std::string_view::npos &&
        explanation_.near_misses.empty()) {
        // A NUL may stand inside a near miss of a listing, but in UTF-16
        // every line seems to hold some.
        cause = file_cause::not_text;
    }
    if (cause != file_cause::none) {
        explanation_.near_misses.clear();
        explanation_.end_mark_line.reset();
    } else if (marker_past_end) {
        return;
    } else if (explanation_.end_mark_line) {
        cause = file_cause::ends_at_mark;
    } else if (start_.given == 0 ||
               (start_.given == byte_order_mark_bytes.size() && first == byte_order_mark_bytes)) {
        cause = file_cause::empty;
    } else if (data_end_ <= start_.first_line_feed && start_.first_lone_cr != no_offset &&
               start_.first_lone_cr + 1 < data_end_) {
        // CRs that end lines to the eye, and no LF in the data.
        cause = file_cause::cr_only_line_ends;
        explanation_.near_misses.clear();
    }
    explanation_.cause = cause;
}

std::optional<listing_explanation> explainer::run()
{
    marker_walk walk(reader_);
    while (const std::optional<marker_walk::piece> piece = walk.next(&stops_)) {
        look_at(*piece);
        if (found_count_ == channel_count) {
            break;
        }
        update_stops(walk);
    }
    if (reader_.failed()) {
        return std::nullopt;
    }
    if (const int number = walk.note_missing(); number != 0) {
        channel(number).note_missing = true;
    }
    data_end_ = reader_.offset();
    if (found_count_ < channel_count && reader_.ended_at_mark()) {
        explanation_.end_mark_line = reader_.line_number();
        read_past_end(walk.wanted());
    } else {
        settle_cause(false);
    }
    if (reader_.failed()) {
        return std::nullopt;
    }
    return std::move(explanation_);
}

} // namespace

std::optional<listing_explanation> explain_listing(const listing_source& source, search_path path)
{
    return explainer(source, path).run();
}

bool tells_of_trouble(const listing_explanation& explanation)
{
    const bool found =
        std::any_of(explanation.channels.begin(), explanation.channels.end(),
                    [](const channel_explanation& channel) { return channel.found.has_value(); });
    return !found || !explanation.near_misses.empty() || explanation.cause != file_cause::none ||
        explanation.end_mark_line.has_value();
}
