// What the program keeps of the servers it met: pinned certificates and
// session tokens, each for its own server (and account), for the user alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "net/KnownServers.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "tests/TestUtil.h"

namespace {

TEST(KnownServers, EachServerAndAccountKeepsItsOwnForTheUserAlone) {
    TempFolder tmp;
    TKnownServers tokens(tmp.File("kuralo.token"));
    const std::string office = TKnownServers::AccountKey("192.168.1.10", "901", "yamada");
    const std::string other = TKnownServers::AccountKey("192.168.1.10", "902", "yamada");
    const std::string sato = TKnownServers::AccountKey("192.168.1.10", "901", "sato");
    EXPECT_EQ(tokens.Find(office), "");
    tokens.Put(office, "token-1");
    tokens.Put(sato, "token-2");
    EXPECT_EQ(tokens.Find(office), "token-1");
    EXPECT_EQ(tokens.Find(other), "") << "another port is another server: its token never goes there";
    EXPECT_EQ(tokens.Find(sato), "token-2");
    tokens.Put(office, "token-3");
    EXPECT_EQ(tokens.Find(office), "token-3");
    tokens.Put(office, "");
    EXPECT_EQ(tokens.Find(office), "");
    EXPECT_EQ(tokens.Find(sato), "token-2");
    struct stat st {};
    ASSERT_EQ(::stat(tokens.File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadWholeFile(tokens.File()), sato + "\ttoken-2\n");
}

TEST(KnownServers, AFileOthersMayReadOrAKeyThatCouldForgeALineIsNothing) {
    TempFolder tmp;
    TKnownServers pins(tmp.File("kuralo.pins"));
    const std::string key = TKnownServers::ServerKey("127.0.0.1", "901");
    EXPECT_EQ(pins.Fault(), "") << "no file yet: nothing kept, nothing wrong";
    pins.Put(key, "AB:CD");
    // A token that others could read may have leaked, a pin restored with
    // another mode may not be the user's: neither is used, and neither is
    // taken for "nothing kept" (which would pin the next certificate shown).
    WriteFileAtomic(pins.File(), ReadWholeFile(pins.File()), 0644);
    const std::string kept = ReadWholeFile(pins.File());
    for (const std::string& fault : {pins.Fault(), [&] {
             try {
                 pins.Find(key);
             } catch (const EFOpenError& e) {
                 return e.Message();
             }
             return std::string("no error");
         }()}) {
        EXPECT_NE(fault.find(pins.File()), std::string::npos) << fault;
        EXPECT_NE(fault.find("chmod 600 " + pins.File()), std::string::npos) << fault;
        EXPECT_NE(fault.find("0644"), std::string::npos) << fault;
    }
    EXPECT_THROW(pins.Put(key, "EF:01"), EFOpenError);
    EXPECT_EQ(ReadWholeFile(pins.File()), kept) << "a file it may not trust is left as it is";
    struct stat st {};
    ASSERT_EQ(::stat(pins.File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    WriteFileAtomic(pins.File(), key + "\tAB:CD\ngarbage\n\tno key\n" + key + "x\t\n", 0600);
    EXPECT_EQ(pins.Find(key), "AB:CD");
    // A host typed with a tab or a line break would write a line of its own.
    for (const std::string& bad : {std::string("a\tb"), std::string("a\nb"), std::string()}) {
        pins.Put(bad, "forged");
        EXPECT_EQ(pins.Find(bad), "");
    }
    pins.Put(key, "AB\nforged\tx");
    EXPECT_EQ(pins.Find(key), "AB:CD");
    EXPECT_EQ(pins.Find("forged"), "");
}

}  // namespace
