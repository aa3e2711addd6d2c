#pragma once

// The file-name rules of a host: whether the command line reaches the program
// as one string that the program splits itself, what a name may hold, and
// whether names match regardless of case.
enum class name_rules {
    posix,
    windows,
};

// Those of the host the program is built for.
constexpr name_rules host_name_rules()
{
#ifdef _WIN32
    return name_rules::windows;
#else
    return name_rules::posix;
#endif
}
