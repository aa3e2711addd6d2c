#include "cli/messages.h"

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
    }
    return {};
}

} // namespace

std::string failure_line(std::string_view message, std::string_view name)
{
    return std::string(message).append(name).append("\r\n");
}

std::string reason_line(platform::host_error error, refusal refused)
{
    const std::string reason = refused != refusal::none
                                   ? std::string(refusal_reason(refused))
                                   : platform::error_reason(error);
    return std::string("  ").append(reason).append("\r\n");
}
