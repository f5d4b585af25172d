// DATA.users: a file that loads, saved and loaded again, holds the same
// accounts, each found by its name and its feed token.
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"
#include "server/office/Accounts.h"

KURALO_FUZZ_TARGET(accounts) {
    const std::string path = kuralo_fuzz::ScratchFile("data.users", input);
    TAccounts accounts(path, kCheapCost);
    try {
        accounts.Load();
    } catch (const Exception&) {
        return;
    }
    for (const TAccount& a : accounts.List()) {
        FUZZ_CHECK(AccountNameProblem(a.Name).empty());
        FUZZ_CHECK(accounts.Find(a.Name) == &a);
        if (!a.FeedToken.empty()) FUZZ_CHECK(accounts.FeedAccount(a.FeedToken) == &a);
    }
    accounts.Save();
    TAccounts again(path, kCheapCost);
    again.Load();
    FUZZ_CHECK(again.List().size() == accounts.List().size());
    for (std::size_t i = 0; i < again.List().size(); ++i) {
        const TAccount &a = accounts.List()[i], &b = again.List()[i];
        FUZZ_CHECK(a.Name == b.Name && a.Role == b.Role && a.Admin == b.Admin && a.Stamp == b.Stamp &&
                   a.FeedToken == b.FeedToken && a.Hash == b.Hash);
    }
}
