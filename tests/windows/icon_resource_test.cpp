// The program's resources, read back out of tembrolis.exe by the system's own
// functions: icon group "Icon1" with the six 32-bit sizes Windows picks from
// and a 32 x 32 image of 16 colours, each of which the system turns into an
// icon of its size, and the version information Explorer shows in the file's
// properties.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};
constexpr int kClassicSide = 32; // the 16-colour image's size
constexpr int kGroupHeader = 6;  // reserved, type, count
constexpr int kGroupEntry = 14;  // one image's line in the group

WORD Word(const BYTE* bytes, int at) {
    WORD value;
    std::memcpy(&value, bytes + at, sizeof(value));
    return value;
}

DWORD Dword(const BYTE* bytes, int at) {
    DWORD value;
    std::memcpy(&value, bytes + at, sizeof(value));
    return value;
}

// One line of the group: the image's size, colours, depth and resource id.
struct GroupEntry {
    int side;
    int colours;
    int planes;
    int bitCount;
    int id;
};

std::vector<GroupEntry> Entries(const BYTE* directory) {
    std::vector<GroupEntry> entries;
    for (int i = 0; i < Word(directory, 4); ++i) {
        const BYTE* entry = directory + kGroupHeader + i * kGroupEntry;
        EXPECT_EQ(entry[0], entry[1]); // square
        entries.push_back({entry[0] == 0 ? 256 : entry[0], entry[2], Word(entry, 4), Word(entry, 6),
                           Word(entry, 12)}); // 0 stands for 256
    }
    return entries;
}

// The image's bytes, as the group names it.
const BYTE* ImageBits(HMODULE program, int id, DWORD& size) {
    HRSRC image = FindResourceA(program, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3)); // RT_ICON
    if (image == nullptr) {
        return nullptr;
    }
    size = SizeofResource(program, image);
    return static_cast<const BYTE*>(LockResource(LoadResource(program, image)));
}

// The image made an icon of `side` pixels by the system; false when it is none.
bool BecomesIcon(HMODULE program, int id, int side) {
    DWORD size = 0;
    const BYTE* bits = ImageBits(program, id, size);
    if (bits == nullptr) {
        return false;
    }
    HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(bits), size, TRUE, 0x00030000, side,
                                          side, LR_DEFAULTCOLOR);
    if (icon == nullptr) {
        return false;
    }
    ICONINFO info;
    bool sized = false;
    if (GetIconInfo(icon, &info)) {
        BITMAP colour;
        sized = GetObjectA(info.hbmColor, sizeof(colour), &colour) != 0 && colour.bmWidth == side &&
                colour.bmHeight == side;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return sized;
}

class IconResource : public testing::Test {
  protected:
    void SetUp() override {
        program = LoadLibraryExA(TEMBROLIS_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr) << TEMBROLIS_EXE;
        HRSRC group = FindResourceA(program, "Icon1", MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
        ASSERT_NE(group, nullptr);
        directory = static_cast<BYTE*>(LockResource(LoadResource(program, group)));
        ASSERT_NE(directory, nullptr);
        EXPECT_EQ(Word(directory, 2), 1); // icons
        entries = Entries(directory);
    }
    void TearDown() override {
        if (program != nullptr) {
            FreeLibrary(program);
        }
    }
    HMODULE program = nullptr;
    BYTE* directory = nullptr;
    std::vector<GroupEntry> entries;
};

TEST_F(IconResource, GroupIcon1HoldsSixSizesOf32BitImagesThatBecomeIcons) {
    std::vector<int> sizes;
    for (const GroupEntry& entry : entries) {
        if (entry.bitCount == 32) {
            sizes.push_back(entry.side);
        }
    }
    EXPECT_EQ(sizes, std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)));

    // What the system picks for each size is the 32-bit image of that size.
    for (int size : kIconSizes) {
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        bool named = false;
        for (const GroupEntry& entry : entries) {
            if (entry.id == id) {
                named = true;
                EXPECT_EQ(entry.side, size);
                EXPECT_EQ(entry.bitCount, 32) << size;
            }
        }
        EXPECT_TRUE(named) << size;
        EXPECT_TRUE(BecomesIcon(program, id, size)) << size;
    }
}

TEST_F(IconResource, GroupIcon1HoldsA32x32ImageOf16ColoursThatBecomesAnIcon) {
    const GroupEntry* classic = nullptr;
    for (const GroupEntry& entry : entries) {
        if (entry.bitCount == 4) {
            EXPECT_EQ(classic, nullptr) << "a second 4-bit image";
            classic = &entry;
        }
    }
    ASSERT_NE(classic, nullptr);
    EXPECT_EQ(classic->side, kClassicSide);
    EXPECT_EQ(classic->colours, 16);
    EXPECT_EQ(classic->planes, 1);
    EXPECT_EQ(entries.size(), std::size(kIconSizes) + 1); // nothing else

    // The bitmap itself: 32 pixels wide, colour rows and mask 64 high, 4 bits
    // a pixel, uncompressed, its 16 palette entries and both sets of rows.
    DWORD size = 0;
    const BYTE* bits = ImageBits(program, classic->id, size);
    ASSERT_NE(bits, nullptr);
    ASSERT_GE(size, 40u);
    EXPECT_EQ(Dword(bits, 0), 40u);
    EXPECT_EQ(Dword(bits, 4), 32u);
    EXPECT_EQ(Dword(bits, 8), 64u);
    EXPECT_EQ(Word(bits, 12), 1);
    EXPECT_EQ(Word(bits, 14), 4);
    EXPECT_EQ(Dword(bits, 16), static_cast<DWORD>(BI_RGB));
    const DWORD colours = Dword(bits, 32);
    EXPECT_TRUE(colours == 0 || colours == 16) << colours;
    EXPECT_EQ(size, 40u + 16 * 4 + 32 * 16 + 32 * 4);

    EXPECT_TRUE(BecomesIcon(program, classic->id, kClassicSide));
}

std::string Text(const std::vector<BYTE>& block, const char* name) {
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return "(none)";
    }
    return std::string(value, length > 0 ? length - 1 : 0);
}

TEST(VersionResource, NamesTheProductItsVersionCopyrightAndLicence) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(TEMBROLIS_EXE, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(TEMBROLIS_EXE, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(TEMBROLIS_VERSION_MINOR, TEMBROLIS_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(Text(block, "ProductName"), "Tembrolis");
    EXPECT_EQ(Text(block, "ProductVersion"), TEMBROLIS_VERSION);
    EXPECT_EQ(Text(block, "FileVersion"), TEMBROLIS_VERSION);
    EXPECT_EQ(Text(block, "LegalCopyright"), "Copyright (c) 2026 the tembrolis developers");
    EXPECT_NE(Text(block, "Comments").find("License MIT"), std::string::npos);
    EXPECT_NE(Text(block, "FileDescription").find("OpenGL show"), std::string::npos);
    EXPECT_EQ(Text(block, "OriginalFilename"), "tembrolis.exe");
}

} // namespace
