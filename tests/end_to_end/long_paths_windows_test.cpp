// Paths past the 260 characters that plain Windows paths may have, and what
// the program file holds so that the system lets it use them. Wine has no
// such limit, so the limit itself rests on the unit table of extended paths.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "converter_fixture.h"

namespace {

TEST_F(ConverterProgram, ListingInAFolderPast300CharactersConverts)
{
    std::filesystem::path folder = directory_;
    while (folder.lexically_relative(directory_).native().size() < 300) {
        folder /= L"a folder with a long name of its own";
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path listing = folder / L"Song.txt";
    std::ofstream(listing, std::ios::binary) << "Channel: 1\r\nC\r\n";

    // Dropped, it arrives as its full path in quotes.
    std::string command_line = "\"";
    command_line.append(native_utf8(converter_program())).append("\" \"");
    command_line.append(native_utf8(listing)).append("\"");
    const program_run dropped = run_command_line(directory_, converter_program(), command_line);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(dropped.standard_error, "");
    EXPECT_EQ(take_file_bytes(folder / L"song.txt.mml"), converted_header + "A c\r\n");

    // Typed, the name is relative and itself past 300 characters.
    const program_run typed = run_command_line(
        directory_, converter_program(),
        "chan2mml.exe \"" + native_utf8(listing.lexically_relative(directory_)) + "\"");
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(typed.standard_error, "");
    EXPECT_EQ(file_bytes(folder / L"song.txt.mml"), converted_header + "A c\r\n");
}

// Resource 1 of `type` (24: the manifest, 16: the version, 14: the icons) in
// the converter's program file, as bytes.
std::string program_resource(LPCWSTR type)
{
    const HMODULE program =
        LoadLibraryExW(converter_program().c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!program) {
        return {};
    }
    std::string bytes;
    if (const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), type)) {
        const HGLOBAL loaded = LoadResource(program, found);
        const char* start = static_cast<const char*>(LockResource(loaded));
        bytes.assign(start, SizeofResource(program, found));
    }
    FreeLibrary(program);
    return bytes;
}

TEST(ProgramFile, HoldsTheManifest)
{
    const std::string manifest = program_resource(MAKEINTRESOURCEW(24));
    EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker")"), std::string::npos);
    // Windows 10 and 11 have one identifier.
    EXPECT_NE(manifest.find(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"),
              std::string::npos);
}

// A text of the version resource's U.S. English table.
std::wstring version_text(const std::string& resource, const std::wstring& field)
{
    void* text = nullptr;
    UINT size = 0;
    const std::wstring query = L"\\StringFileInfo\\040904B0\\" + field;
    if (!VerQueryValueW(resource.data(), query.c_str(), &text, &size) || size == 0) {
        return {};
    }
    return std::wstring(static_cast<const wchar_t*>(text), size - 1);
}

TEST(ProgramFile, HoldsTheVersionDescriptionAndCopyright)
{
    // VerQueryValueW may write into the copy it reads.
    std::string resource = program_resource(MAKEINTRESOURCEW(16));
    ASSERT_FALSE(resource.empty());
    EXPECT_EQ(version_text(resource, L"ProductName"), L"chan2mml");
    // The licence's own words, its holder named alike in both.
    EXPECT_EQ(version_text(resource, L"LegalCopyright"), L"" CHAN2MML_COPYRIGHT);
    EXPECT_EQ(version_text(resource, L"CompanyName"), L"the chan2mml authors");
    EXPECT_TRUE(std::wstring_view(L"" CHAN2MML_COPYRIGHT).ends_with(L" the chan2mml authors"));
    EXPECT_EQ(version_text(resource, L"FileDescription"), L"" CHAN2MML_DESCRIPTION);
    EXPECT_EQ(version_text(resource, L"ProductVersion"), L"" CHAN2MML_VERSION);
    EXPECT_EQ(version_text(resource, L"FileVersion"), L"" CHAN2MML_VERSION);
    EXPECT_EQ(version_text(resource, L"OriginalFilename"), L"chan2mml.exe");
}

TEST(ProgramFile, HoldsItsIcon)
{
    const std::string icons = program_resource(MAKEINTRESOURCEW(14));
    // A group header (reserved 0, type 1 for icons) and its count of sizes,
    // then 14 bytes for each size, its width first (0 for 256).
    ASSERT_GE(icons.size(), 6u);
    EXPECT_EQ(icons.substr(0, 4), std::string("\0\0\1\0", 4));
    const std::size_t count = static_cast<unsigned char>(icons[4]);
    ASSERT_EQ(icons.size(), 6 + 14 * count);
    std::vector<unsigned> widths;
    for (std::size_t entry = 0; entry < count; ++entry) {
        const unsigned width = static_cast<unsigned char>(icons[6 + 14 * entry]);
        widths.push_back(width == 0 ? 256 : width);
    }
    // Explorer's large icons and high-DPI screens take the 256 px frame.
    EXPECT_EQ(widths, (std::vector<unsigned>{16, 32, 48, 256}));
}

} // namespace
