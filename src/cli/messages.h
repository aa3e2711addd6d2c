#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/refusal.h"
#include "platform/host_errors.h"

// What the program says on standard error. Each line ends in CR LF, like the
// converted file, on every host.

inline constexpr std::string_view cannot_open = "Can't open file ";
inline constexpr std::string_view cannot_read = "Can't read file ";
inline constexpr std::string_view cannot_write = "Can't write file ";
inline constexpr std::string_view out_of_memory = "Out of memory\r\n";
inline constexpr std::string_view press_any_key = "Press any key to close this window.";
inline constexpr std::string_view cannot_write_output = "Can't write standard output\r\n";

// `name` as every message shows it. Each byte of a control character (C0,
// DEL, C1), of a bidirectional mark or control (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) or of a line or paragraph separator
// (U+2028, U+2029) is written as \xHH, and so is each byte that is no part
// of well-formed UTF-8 (a lone 0x9B is CSI to some terminals), so that no
// name can forge a line of its own, drive the terminal or reorder what it
// shows; every other byte is written as it is, backslashes included, so the
// form cannot be read back: it is for eyes, not for programs.
std::string shown_name(std::string_view name);

// A failure line: `message` and the name it concerns, shown as above.
std::string failure_line(std::string_view message, std::string_view name);

// The reason for a file that another program holds.
inline constexpr std::string_view in_use_reason = "in use by another program";

// The reason for a converted file's name longer than its folder can hold.
inline constexpr std::string_view too_long_reason = "the name is too long";

// The line after a failure line, saying why: the program's own words where it
// refuses or where the file is in use, otherwise the host's.
std::string reason_line(platform::host_error error, refusal refused = refusal::none);

// The reason line for a run that names no listing.
inline constexpr std::string_view no_name_reason = "  no listing was named\r\n";

// The reason line for listings whose converted files would share one name:
// it names each of them ("  Song.txt and song.txt would each be converted to
// it").
std::string clash_reason(const std::vector<std::string>& listings);

// The reason line for a folder named as a listing.
inline constexpr std::string_view folder_reason = "  it is a folder, not a listing\r\n";

// The reason line for a name holding a wildcard that matched no file.
inline constexpr std::string_view no_match_reason = "  no file matches it\r\n";
