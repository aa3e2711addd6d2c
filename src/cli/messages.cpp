#include "cli/messages.h"

std::string failure_line(std::string_view message, std::string_view name)
{
    return std::string(message).append(name).append("\r\n");
}
