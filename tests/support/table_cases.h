#pragma once

// What every table of cases shares: a row is a struct whose `name` names it
// in the test's name and in a failure's message. A test file brings the
// printer into its own namespace with `using ::PrintTo;`, where GoogleTest
// looks for it beside the row's type.

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

template <typename row>
concept named_row = requires(const row& value)
{
    std::string_view(value.name);
};

template <named_row row>
void PrintTo(const row& value, std::ostream* out)
{
    *out << value.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a table of named rows.
struct row_name {
    template <named_row row>
    std::string operator()(const testing::TestParamInfo<row>& info) const
    {
        return std::string(info.param.name);
    }
};
