// The reader's table of a converted file, one line an item, for the tests
// that read its MIDI file back with a MIDI library of another project:
//   tempo START QUARTERS_A_MINUTE
//   note CHANNEL START LENGTH PITCH VOLUME
//   end CHANNEL TICK
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "music/converted_tracks.h"
#include "music/note_text.h"

int main(int argument_count, char** arguments)
{
    if (argument_count != 2) {
        std::cerr << "usage: music_table CONVERTED_FILE\n";
        return 2;
    }
    std::ifstream file(arguments[1], std::ios::binary);
    if (!file) {
        std::cerr << "music_table: cannot open " << arguments[1] << "\n";
        return 1;
    }
    const std::string converted((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
    for (const converted_track& track : converted_tracks(converted)) {
        const track_music music = read_note_text(track.note_text);
        for (const tempo_change& change : music.tempo_changes) {
            std::cout << "tempo " << change.start << ' ' << change.quarters_a_minute << '\n';
        }
        for (const sounded_note& note : music.notes) {
            std::cout << "note " << track.channel << ' ' << note.start << ' ' << note.length << ' '
                      << note.pitch << ' ' << note.volume << '\n';
        }
        std::cout << "end " << track.channel << ' ' << music.end << '\n';
    }
    return 0;
}
