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
        return "another user's link in a shared folder";
    case refusal::other_users_fifo:
        return "another user's FIFO in a shared folder";
    case refusal::other_users_file:
        return "another user's file in a shared folder";
    case refusal::held_locked:
        return "another program holds it locked";
    case refusal::read_only:
        return "it is read-only";
    }
    return {};
}

// How many bytes at the front of `rest` (not empty) form a character that a
// message shows escaped: 0 for any other.
std::size_t escaped_length(std::string_view rest)
{
    const auto byte = [&](std::size_t at) {
        return at < rest.size() ? static_cast<unsigned char>(rest[at]) : 0U;
    };
    const unsigned first = byte(0);
    if (first < 0x20 || first == 0x7F) {
        return 1;
    }
    if (first == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
        return 2;
    }
    const bool embedding_or_override = byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE;
    const bool isolate = byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
    if (first == 0xE2 && (embedding_or_override || isolate)) {
        return 3;
    }
    return 0;
}

} // namespace

std::string shown_name(std::string_view name)
{
    constexpr std::string_view hex_digits = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t escaped = escaped_length(name.substr(at));
        if (escaped == 0) {
            shown += name[at++];
            continue;
        }
        for (const char byte : name.substr(at, escaped)) {
            const auto value = static_cast<unsigned char>(byte);
            shown.append("\\x")
                .append(1, hex_digits[value >> 4])
                .append(1, hex_digits[value & 0xF]);
        }
        at += escaped;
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
