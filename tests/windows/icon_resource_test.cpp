// The program's resources, read back out of tembrolis.exe by the system's own
// functions: icon group "Icon1" with the six sizes Windows picks from, each of
// which the system turns into an icon of its size, and the version
// information Explorer shows in the file's properties.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};
constexpr int kGroupHeader = 6; // reserved, type, count
constexpr int kGroupEntry = 14; // one image's line in the group

WORD Word(const BYTE* bytes, int at) {
    WORD value;
    std::memcpy(&value, bytes + at, sizeof(value));
    return value;
}

TEST(IconResource, GroupIcon1HoldsSixSizesOf32BitImagesThatBecomeIcons) {
    HMODULE program = LoadLibraryExA(TEMBROLIS_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr) << TEMBROLIS_EXE;

    HRSRC group = FindResourceA(program, "Icon1", MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    auto directory = static_cast<BYTE*>(LockResource(LoadResource(program, group)));
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(Word(directory, 2), 1); // icons
    const int count = Word(directory, 4);
    ASSERT_EQ(count, static_cast<int>(std::size(kIconSizes)));
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = directory + kGroupHeader + i * kGroupEntry;
        sizes.push_back(entry[0] == 0 ? 256 : entry[0]); // 0 stands for 256
        EXPECT_EQ(entry[0], entry[1]);                   // square
        EXPECT_EQ(Word(entry, 6), 32);                   // bits per pixel
    }
    EXPECT_EQ(sizes, std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)));

    for (int size : kIconSizes) {
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC image = FindResourceA(program, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3)); // RT_ICON
        ASSERT_NE(image, nullptr) << size;
        auto bits = static_cast<BYTE*>(LockResource(LoadResource(program, image)));
        HICON icon = CreateIconFromResourceEx(bits, SizeofResource(program, image), TRUE,
                                              0x00030000, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour;
        ASSERT_NE(GetObjectA(info.hbmColor, sizeof(colour), &colour), 0);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    FreeLibrary(program);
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
