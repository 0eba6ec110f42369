// The program's icon resource, read back out of tembrolis.exe by the system's
// own resource functions: group "Icon1" with one 32 x 32, 16-colour image that
// the system turns into an icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

WORD Word(const BYTE* bytes, int at) {
    WORD value;
    std::memcpy(&value, bytes + at, sizeof(value));
    return value;
}

TEST(IconResource, GroupIcon1HoldsOne32x32ImageWith16ColoursThatBecomesAnIcon) {
    HMODULE program = LoadLibraryExA(TEMBROLIS_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr) << TEMBROLIS_EXE;

    HRSRC group = FindResourceA(program, "Icon1", MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    auto directory = static_cast<BYTE*>(LockResource(LoadResource(program, group)));
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(Word(directory, 2), 1);  // icons
    ASSERT_EQ(Word(directory, 4), 1);  // one image
    EXPECT_EQ(directory[6], 32);       // width
    EXPECT_EQ(directory[7], 32);       // height
    EXPECT_EQ(directory[8], 16);       // colours
    EXPECT_EQ(Word(directory, 12), 4); // bits per pixel

    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, 32, 32, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceA(program, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3)); // RT_ICON
    ASSERT_NE(image, nullptr);
    auto bits = static_cast<BYTE*>(LockResource(LoadResource(program, image)));
    HICON icon = CreateIconFromResourceEx(bits, SizeofResource(program, image), TRUE, 0x00030000,
                                          32, 32, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour;
    ASSERT_NE(GetObjectA(info.hbmColor, sizeof(colour), &colour), 0);
    EXPECT_EQ(colour.bmWidth, 32);
    EXPECT_EQ(colour.bmHeight, 32);

    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    FreeLibrary(program);
}

} // namespace
