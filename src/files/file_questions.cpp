/*
 * Answers each question of the seam by passing it unchanged to the platform function of the same
 * purpose. The object holds no state, so one const instance serves every caller.
 */
#include "files/file_questions.h"

namespace {

class host_file_questions : public file_questions {
public:
    platform::entry_facts entry_at(std::string_view path) const override
    {
        return platform::entry_at(path);
    }
    platform::entry_facts folder_at(std::string_view path) const override
    {
        return platform::folder_at(path);
    }
    platform::folder_entries entries_of(std::string_view path) const override
    {
        return platform::entries_of(path);
    }
    platform::link_text read_link(std::string_view path) const override
    {
        return platform::read_link(path);
    }
    unsigned user() const override { return platform::user_number(); }
};

} // namespace

const file_questions& host_files()
{
    // Built on the first call and shared from then on, so callers may keep the reference without
    // owning it.
    static const host_file_questions host;
    return host;
}
