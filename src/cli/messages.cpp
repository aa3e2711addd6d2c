#include "cli/messages.h"

#include "files/retries.h"

namespace {

std::string_view refusal_reason(refusal refused)
{
    switch (refused) {
    case refusal::none:
        break;
    case refusal::leads_to_listing:
        return "it leads to the listing itself";
    case refusal::other_users_link:
        return "another user's link in a folder others may write";
    case refusal::other_users_fifo:
        return "another user's FIFO in a folder others may write";
    case refusal::other_users_device:
        return "another user's device in a folder others may write";
    case refusal::other_users_file:
        return "another user's file in a folder others may write";
    case refusal::held_locked:
        return "another program holds it locked";
    case refusal::read_only:
        return "it is read-only";
    }
    return {};
}

struct character {
    // Its bytes: 1 for a byte that is no part of well-formed UTF-8.
    std::size_t length;
    bool escaped;
};

// Whether a message shows the code point `code` escaped: a control (C0, DEL,
// C1), a bidirectional mark, embedding, override or isolate (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069), or a line or paragraph
// separator.
bool is_escaped(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
        code == 0x200F || (code >= 0x2028 && code <= 0x2029) ||
        (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The character at the front of `rest` (not empty), as well-formed UTF-8
// takes it: the shortest form, no surrogate, nothing past U+10FFFF.
character character_at(std::string_view rest)
{
    const auto byte = [&](std::size_t at) {
        return at < rest.size() ? static_cast<unsigned char>(rest[at]) : 0U;
    };
    const unsigned first = byte(0);
    if (first < 0x80) {
        return {1, is_escaped(first)};
    }
    std::size_t length = 0;
    char32_t code = 0;
    // The range of the second byte, narrower than 80 to BF after some
    // first bytes.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0F;
        low = first == 0xE0 ? 0xA0 : low;
        high = first == 0xED ? 0x9F : high;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07;
        low = first == 0xF0 ? 0x90 : low;
        high = first == 0xF4 ? 0x8F : high;
    } else {
        return {1, true};
    }
    for (std::size_t at = 1; at < length; ++at) {
        const unsigned next = byte(at);
        if (next < (at == 1 ? low : 0x80) || next > (at == 1 ? high : 0xBF)) {
            return {1, true};
        }
        code = (code << 6) | (next & 0x3F);
    }
    return {length, is_escaped(code)};
}

} // namespace

std::string shown_name(std::string_view name)
{
    constexpr std::string_view hex_digits = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const character next = character_at(name.substr(at));
        if (!next.escaped) {
            shown.append(name.substr(at, next.length));
        } else {
            for (const char byte : name.substr(at, next.length)) {
                const auto value = static_cast<unsigned char>(byte);
                shown.append("\\x")
                    .append(1, hex_digits[value >> 4])
                    .append(1, hex_digits[value & 0xF]);
            }
        }
        at += next.length;
    }
    return shown;
}

std::string failure_line(std::string_view message, std::string_view name)
{
    return std::string(message).append(shown_name(name)).append("\r\n");
}

std::string reason_line(platform::host_error error, refusal refused)
{
    std::string reason;
    if (refused != refusal::none) {
        reason = refusal_reason(refused);
    } else if (held_by_another_program(error)) {
        // The host's words for it name a mechanism ("Sharing violation"); a
        // user needs to hear that another program has the file.
        reason = in_use_reason;
    } else if (platform::is_name_too_long(error)) {
        // The host's words differ from host to host and some name no length.
        reason = too_long_reason;
    } else {
        reason = platform::error_reason(error);
    }
    return std::string("  ").append(reason).append("\r\n");
}

std::string clash_reason(const std::vector<std::string>& listings)
{
    std::string reason = "  ";
    for (std::size_t at = 0; at < listings.size(); ++at) {
        if (at > 0) {
            reason += at + 1 == listings.size() ? " and " : ", ";
        }
        reason += shown_name(listings[at]);
    }
    return reason.append(" would each be converted to it\r\n");
}
