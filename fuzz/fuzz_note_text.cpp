// A note text read as music, and its MIDI file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "music/midi_file.h"
#include "music/note_text.h"

namespace {

bool holds(const track_music& music, std::size_t size)
{
    std::uint64_t free_from = 0;
    for (const sounded_note& note : music.notes) {
        if (note.start < free_from || note.length == 0 || note.pitch < 0 || note.pitch > 127 ||
            note.volume < 0 || note.volume > loudest_volume) {
            return false;
        }
        free_from = note.start + note.length;
    }
    for (const slip& slipped : music.slips) {
        if (slipped.column < 1 || slipped.column > size || slipped.words.empty()) {
            return false;
        }
    }
    return free_from <= music.end && music.slips.size() <= kept_slips &&
        music.slip_count >= music.slips.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const track_music music = read_note_text(text);
    if (!holds(music, size) || midi_file_bytes({{1, music}}).substr(0, 4) != "MThd") {
        std::abort();
    }
    return 0;
}
