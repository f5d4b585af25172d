/*
 * Checks the INI reader and writer TIniGT against a hand-edited file and against fresh files, and
 * checks the settings load and save helpers built on it. IniFixture's SetUp writes FixtureText
 * into a temporary folder before each body runs, and every fixture test reads or rewrites that
 * file through its ini member. Bytes returns the raw file, so write checks can compare whole byte
 * strings. The parameterized IniRead suite makes one ReadString lookup per ReadCase. Failure
 * checks make the file read-only with chmod and restore the mode afterwards.
 */
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"
#include "tests/TestUtil.h"

namespace {

// 1100 bytes, longer than the 1023-byte cut that cut_at_1023_bytes expects ReadString to apply.
const std::string kLong(1100, 'a');

// A hand-edited file: comments, blanks, odd spacing, quotes, a duplicate section,
// a key before any section, a section name whose second byte is ']'.
std::string FixtureText() {
    // Lines end in CR LF except the one after Long2, which ends in a bare LF; the write check
    // expects any rewrite to turn it into CR LF. Long2 is 1022 'b' bytes followed by multibyte
    // characters, so a cut at 1023 bytes would fall inside the first character.
    return S(u8"Server=before-any-section\r\n"
             u8"; written by hand\r\n"
             u8"[NetWork]\r\n"
             u8"  Server = \"192.168.0.5\"  \r\n"
             u8"Port='902'\r\n"
             u8"Local=0x1\r\n"
             u8"Tokei=yes\r\n"
             u8"Rokuyou=\r\n"
             u8"Skin=$10\r\n"
             u8"SkinPath=\r\n"
             u8"Unpaired=\"a\r\n"
             u8"Inner=a \"b\" c\r\n"
             u8"Mixed=\"a'\r\n"
             u8";Commented=1\r\n"
             u8"\r\n"
             u8"[network]\r\n"
             u8"Server=second-section\r\n"
             u8"Extra=only-in-second\r\n"
             u8"[Tansyuku]\r\n"
             u8"1=年休\r\n"
             u8"Long=") + kLong + "\r\n" +
           "Long2=" + std::string(1022, 'b') + S(u8"年年") + "\n" +
           S(u8"[ゾウ]\r\nKey=zou\r\n") +
           S(u8"[Window]\r\nPos.X=-20\r\nPos.Y=oops\r\n");
}

// gtest builds a new fixture for each test, and members initialize in declaration order: dir, then
// path inside dir, then ini on that path. SetUp runs after that, so the file is written only once
// ini already exists.
class IniFixture : public ::testing::Test {
protected:
    void SetUp() override { WriteFileAtomic(path, FixtureText()); }
    std::string Bytes() const { return ReadWholeFile(path); }

    TempFolder dir;
    std::string path = dir.File("Kuralo.ini");
    TIniGT ini{path};
};

// One ReadString lookup. Section and key are UTF-8 literals passed through S. The name becomes the
// test's suffix through the instantiation's lambda, and PrintTo prints the name when a case fails.
struct ReadCase {
    const char* name;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
    const char8_t* section;
    const char8_t* key;
    std::string expected;  // code page 932; "<def>" stands for the default
};

class IniRead : public IniFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, String) {
    const auto& c = GetParam();
    // "<def>" maps to the same "def" passed as the default below, so such a case expects the
    // lookup to fall back.
    const std::string expected = c.expected == "<def>" ? "def" : c.expected;
    EXPECT_EQ(ini.ReadString(S(c.section), S(c.key), "def"), expected);
}

// first_of_two_sections expects only the first [NetWork] section to be searched, even though the
// later [network] matches it case-insensitively; that is why Extra is not found.
// section_with_bracket_trail_byte expects the [ゾウ] header to still parse as one section name.
INSTANTIATE_TEST_SUITE_P(
    Values, IniRead,
    ::testing::Values(
        ReadCase{"blanks_and_double_quotes_dropped", u8"NetWork", u8"Server", "192.168.0.5"},
        ReadCase{"single_quotes_dropped", u8"NetWork", u8"Port", "902"},
        ReadCase{"names_ignore_case", u8"NETWORK", u8"server", "192.168.0.5"},
        ReadCase{"unpaired_quote_kept", u8"NetWork", u8"Unpaired", "\"a"},
        ReadCase{"inner_quotes_kept", u8"NetWork", u8"Inner", "a \"b\" c"},
        ReadCase{"mismatched_quotes_kept", u8"NetWork", u8"Mixed", "\"a'"},
        ReadCase{"empty_value_is_empty", u8"NetWork", u8"SkinPath", ""},
        ReadCase{"comment_is_no_key", u8"NetWork", u8";Commented", "<def>"},
        ReadCase{"missing_key", u8"NetWork", u8"Nothing", "<def>"},
        ReadCase{"missing_section", u8"Nope", u8"Server", "<def>"},
        ReadCase{"first_of_two_sections", u8"NetWork", u8"Extra", "<def>"},
        ReadCase{"japanese_value", u8"Tansyuku", u8"1", S(u8"年休")},
        ReadCase{"cut_at_1023_bytes", u8"Tansyuku", u8"Long", std::string(1023, 'a')},
        ReadCase{"cut_keeps_whole_characters", u8"Tansyuku", u8"Long2", std::string(1022, 'b')},
        ReadCase{"section_with_bracket_trail_byte", u8"ゾウ", u8"Key", "zou"}),
    [](const auto& info) { return std::string(info.param.name); });

// ReadInteger accepts hex in both the 0x and the $ form, and it accepts negative numbers.
// Non-numeric text, an empty value and a missing key all give the default. ReadBool parses the
// same way: 0x1 reads true, while yes and empty return whichever default is passed, and both
// defaults are checked.
TEST_F(IniFixture, IntegersAndBooleans) {
    EXPECT_EQ(ini.ReadInteger("NetWork", "Local", 7), 1);  // 0x1
    EXPECT_EQ(ini.ReadInteger("NetWork", "Skin", 7), 16);  // $10
    EXPECT_EQ(ini.ReadInteger("NetWork", "Tokei", 7), 7);  // yes
    EXPECT_EQ(ini.ReadInteger("NetWork", "Rokuyou", 7), 7);  // empty
    EXPECT_EQ(ini.ReadInteger("NetWork", "Nothing", -3), -3);
    EXPECT_EQ(ini.ReadInteger("Window", "Pos.X", 0), -20);

    EXPECT_TRUE(ini.ReadBool("NetWork", "Local", false));
    for (bool def : {false, true}) {
        EXPECT_EQ(ini.ReadBool("NetWork", "Tokei", def), def) << "yes reads as the default";
        EXPECT_EQ(ini.ReadBool("NetWork", "Rokuyou", def), def) << "empty reads as the default";
        EXPECT_EQ(ini.ReadBool("NetWork", "Nothing", def), def);
    }
}

// The prefix "pos" in lower case under "window" finds Pos.X and Pos.Y. Pos.X=-20 is taken, while
// Pos.Y=oops leaves top at its incoming 200, so each edge falls back on its own.
TEST_F(IniFixture, PositionKeepsAnUnreadableEdge) {
    int32_t left = 100, top = 200;
    ini.ReadPosition("window", "pos", left, top);
    EXPECT_EQ(left, -20);
    EXPECT_EQ(top, 200);
}

// With no file at all, every read kind returns its default, and ReadPosition leaves both outputs
// untouched.
TEST(IniFile, MissingFileGivesDefaults) {
    TempFolder dir;
    TIniGT ini(dir.File("none.ini"));
    EXPECT_EQ(ini.ReadString("NetWork", "Server", "127.0.0.1"), "127.0.0.1");
    EXPECT_TRUE(ini.ReadBool("NetWork", "Tokei", true));
    int32_t left = 5, top = 6;
    ini.ReadPosition("Window", "Pos", left, top);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(top, 6);
}

// The expected bytes are the fixture text with exactly these edits. A replaced line loses its
// padding and quotes but keeps the file's spelling of the key. The new key follows the last line
// of the first [NetWork] section. The new section goes at the very end.
TEST_F(IniFixture, WritesReplaceInPlaceAppendAndKeepEverythingElse) {
    ini.WriteString("network", "SERVER", "10.0.0.1");     // in place, file's spelling kept
    ini.WriteBool("NetWork", "Tokei", false);              // in place
    ini.WriteString("NetWork", "New", S(u8"新"));          // end of section, before the blank line
    ini.WriteInteger("Window", "Pos.Y", -5);               // in place in the last section
    ini.WriteString("Skin", "Path", "Default\r\n[Evil]");  // new section at the end; no line break gets in

    std::string expected = FixtureText();
    auto replace = [&](const std::string& from, const std::string& to) {
        // ASSERT_NE inside the lambda returns only from the lambda. A missing fragment therefore
        // records a failure, leaves expected unchanged, and the final comparison fails too.
        auto at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("  Server = \"192.168.0.5\"  ", "Server=10.0.0.1");
    replace("Tokei=yes", "Tokei=0");
    // New lands after the ;Commented line, the last non-blank line of the first [NetWork] section,
    // and before its trailing blank line.
    replace(";Commented=1\r\n", ";Commented=1\r\nNew=" + S(u8"新") + "\r\n");
    replace("Pos.Y=oops", "Pos.Y=-5");
    replace(S(u8"年年") + "\n", S(u8"年年") + "\r\n");  // every line ends in CR LF once rewritten
    // Everything from the value's first line break onwards is dropped, so Path is just Default and
    // no [Evil] header is written.
    expected += "[Skin]\r\nPath=Default\r\n";
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(ini.ReadString("NetWork", "New", ""), S(u8"新"));
}

// Several keys at once: the same file as the writes one after another, or,
// when it cannot be written, no change at all.
TEST_F(IniFixture, WriteStringsIsTheSingleWritesInOneGo) {
    // Two copies of the fixture are used: one gets the values through WriteString calls one at a
    // time, the other through one WriteStrings call, and the two files must match byte for byte.
    // The duplicate Skin/Path pair shows the later value wins in both.
    const std::vector<TIniValue> values = {{"network", "SERVER", "10.0.0.1"},
                                           {"NetWork", "New", "x"},
                                           {"Skin", "Path", "Night"},
                                           {"Skin", "Path", "Day"},  // later wins, as it would
                                           {"Window", "Pos.X", "7"}};
    TempFolder other;
    TIniGT one(other.File("Kuralo.ini"));
    WriteFileAtomic(one.FileName(), FixtureText());
    for (const TIniValue& v : values) one.WriteString(v.Section, v.Key, v.Value);
    ini.WriteStrings(values);
    EXPECT_EQ(Bytes(), ReadWholeFile(one.FileName()));

    const std::string before = Bytes();
    // With the file read-only, the two-key batch must throw and change neither key, so
    // WriteStrings is all or nothing.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_THROW(ini.WriteStrings({{"Skin", "Path", "Other"}, {"Window", "Pos.Y", "1"}}), EIniFileException);
    EXPECT_EQ(Bytes(), before);
    ::chmod(path.c_str(), 0644);
}

// Starting with no file, an exit save and then a dialog save put the sections in first-write
// order: [Skin] and [Window] from the exit save, then [NetWork] and [Tansyuku]. Keys keep the
// order each helper writes them, and [Tansyuku] holds the six default shortcut words.
TEST(IniFile, FreshFileHoldsSectionsInTheOrderOfTheirFirstWrite) {
    TempFolder dir;
    TIniGT ini(dir.File("Kuralo.ini"));
    TSettingsValues v;
    v.Left = 120;
    v.Top = -8;
    SaveExitSettings(ini, v);     // the user closed the first-start dialog without applying
    SaveDialogSettings(ini, v);   // and applied it on a later run
    EXPECT_EQ(ReadWholeFile(ini.FileName()),
              S(u8"[Skin]\r\nPath=Default\r\n"
                u8"[Window]\r\nPos.X=120\r\nPos.Y=-8\r\n"
                u8"[NetWork]\r\nServer=127.0.0.1\r\nPort=901\r\nLocal=0\r\nTokei=1\r\nRokuyou=1\r\nSkin=0\r\nSkinPath=\r\n"
                u8"[Tansyuku]\r\n1=年休\r\n2=午前半休\r\n3=午後半休\r\n4=出張\r\n5=午前出張\r\n6=午後出張\r\n"));
}

// In the opposite order, [NetWork] and [Tansyuku] come first. The repeated exit save only replaces
// keys in place, so the file still ends with [Window].
TEST(IniFile, DialogThenExitOrder) {
    TempFolder dir;
    TIniGT ini(dir.File("Kuralo.ini"));
    TSettingsValues v;
    SaveDialogSettings(ini, v);
    SaveExitSettings(ini, v);
    SaveExitSettings(ini, v);  // the tray menu's exit writes twice; the file is the same
    const std::string text = ReadWholeFile(ini.FileName());
    EXPECT_LT(text.find("[NetWork]"), text.find("[Tansyuku]"));
    EXPECT_LT(text.find("[Tansyuku]"), text.find("[Skin]"));
    EXPECT_LT(text.find("[Skin]"), text.find("[Window]"));
    // This searches for a second "\r\nPath=" after the first one; npos means exactly one Path key.
    EXPECT_EQ(text.find("\r\nPath=", text.find("\r\nPath=") + 1), std::string::npos) << "one skin name";
    EXPECT_TRUE(text.ends_with("[Window]\r\nPos.X=0\r\nPos.Y=0\r\n"));
}

// Every field the two save helpers write reads back equal through LoadSettings plus LoadSkinName.
// The second half reads a file without [NetWork] or [Tansyuku]: Port keeps the 902 set on the
// holder, and Server, ShowClock and ShortcutWords keep the TSettingsValues defaults.
TEST(IniFile, SettingsRoundTripAndDefaultsFromTheHolder) {
    TempFolder dir;
    TIniGT ini(dir.File("Kuralo.ini"));
    TSettingsValues saved;
    saved.Server = "server.example";
    saved.Port = "http";
    saved.Local = true;
    saved.ShowClock = false;
    saved.ShowRokuyo = false;
    saved.LocalSkin = true;
    saved.SkinPath = S(u8"/home/山田/skins");
    // Index 5 is the sixth word, which is stored under key 6 in [Tansyuku].
    saved.ShortcutWords[5] = S(u8"研修");
    saved.SkinName = S(u8"青空");
    saved.Left = -20;
    saved.Top = 300;
    SaveDialogSettings(ini, saved);
    SaveExitSettings(ini, saved);

    TSettingsValues loaded;
    LoadSettings(ini, loaded);
    LoadSkinName(ini, loaded);
    EXPECT_EQ(loaded.Server, saved.Server);
    EXPECT_EQ(loaded.Port, saved.Port);
    EXPECT_EQ(loaded.Local, saved.Local);
    EXPECT_EQ(loaded.ShowClock, saved.ShowClock);
    EXPECT_EQ(loaded.ShowRokuyo, saved.ShowRokuyo);
    EXPECT_EQ(loaded.LocalSkin, saved.LocalSkin);
    EXPECT_EQ(loaded.SkinPath, saved.SkinPath);
    EXPECT_EQ(loaded.ShortcutWords, saved.ShortcutWords);
    EXPECT_EQ(loaded.SkinName, saved.SkinName);
    EXPECT_EQ(loaded.Left, -20);
    EXPECT_EQ(loaded.Top, 300);

    // A file holding only what an exit writes: the rest keeps the holder's values.
    TempFolder dir2;
    TIniGT exitOnly(dir2.File("Kuralo.ini"));
    SaveExitSettings(exitOnly, saved);
    TSettingsValues current;
    current.Port = "902";
    LoadSettings(exitOnly, current);
    EXPECT_EQ(current.Port, "902");
    EXPECT_EQ(current.Server, "127.0.0.1");
    EXPECT_TRUE(current.ShowClock);
    EXPECT_EQ(current.ShortcutWords, DefaultShortcutWords());
}

// The account's name is kept once there is one; what the dialog typed as a
// password, or chose for a certificate, never reaches the file.
TEST(IniFile, TheUserNameIsKeptAndThePasswordNever) {
    TempFolder dir;
    TIniGT ini(dir.File("Kuralo.ini"));
    TSettingsValues v;
    v.UserName = S(u8"山田");
    v.Password = "secret-pass-1";
    v.AcceptCertificate = true;
    SaveDialogSettings(ini, v);
    const std::string text = ReadWholeFile(ini.FileName());
    // User is written directly after SkinPath, at the end of [NetWork] and right before
    // [Tansyuku].
    EXPECT_NE(text.find("SkinPath=\r\nUser=" + S(u8"山田") + "\r\n[Tansyuku]"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-pass-1"), std::string::npos);
    TSettingsValues loaded;
    LoadSettings(ini, loaded);
    EXPECT_EQ(loaded.UserName, S(u8"山田"));
    EXPECT_TRUE(loaded.Password.empty());
    // Emptied: the key stays, empty.
    v.UserName.clear();
    // The cleared name is written as an empty User= so it overwrites the earlier name; the reload
    // then gives an empty string.
    SaveDialogSettings(ini, v);
    LoadSettings(ini, loaded);
    EXPECT_EQ(loaded.UserName, "");
}

// The exception message is the full path followed by a fixed suffix. The original bytes stay, and
// the folder still holds one entry, so no temporary file from the write is left behind. A read
// afterwards still sees a.
TEST(IniFile, FailedWriteNamesTheFileAndLeavesItAsItWas) {
    TempFolder dir;
    const std::string path = dir.File("Kuralo.ini");
    WriteFileAtomic(path, "[NetWork]\r\nServer=a\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TIniGT ini(path);
    try {
        ini.WriteString("NetWork", "Server", "b");
        ADD_FAILURE() << "wrote a read-only file";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), path + " に書き込めません");
    }
    EXPECT_EQ(ReadWholeFile(path), "[NetWork]\r\nServer=a\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
    EXPECT_EQ(ini.ReadString("NetWork", "Server", ""), "a");

    // A path inside a folder that doesn't exist fails with the same message shape, built from that
    // path.
    TIniGT nowhere(dir.File("missing/Kuralo.ini"));
    try {
        nowhere.WriteBool("NetWork", "Local", true);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), dir.File("missing/Kuralo.ini") + " に書き込めません");
    }
}

// The program's folder is kept, and a trailing extension becomes .ini. The base name's ASCII
// letters are recased to one capital followed by lower case, so KURALO and kuralo both give
// Kuralo. The dot in v1.2 sits in a folder name and is not taken for an extension.
TEST(IniFile, FileNameForProgram) {
    EXPECT_EQ(IniFileNameForProgram("/opt/Prog/Kuralo.exe"), "/opt/Prog/Kuralo.ini");
    EXPECT_EQ(IniFileNameForProgram("/opt/Prog/KURALO.EXE"), "/opt/Prog/Kuralo.ini");
    EXPECT_EQ(IniFileNameForProgram("/opt/Prog/kuralo"), "/opt/Prog/Kuralo.ini");
    EXPECT_EQ(IniFileNameForProgram("/opt/v1.2/kuralo"), "/opt/v1.2/Kuralo.ini");
    // Only ASCII letters change; the trail byte 0x41 of a double-byte character stays.
    EXPECT_EQ(IniFileNameForProgram("/p/" + S(u8"アB.exe")), "/p/" + S(u8"アb.ini"));
}

}  // namespace
