/*
 * Keeps the server's accounts in a private, tab-separated file with the header "kuralo-users 1"
 * and one line per account: name, role, admin flag, a 16-hex-digit stamp, a feed token or "-", and
 * an Argon2id hash made with libsodium. Load parses the whole file into FList, and Reindex
 * rebuilds the name and feed-token lookups that point into it by index. Refresh reloads only when
 * the file's device, inode, size or modification time has changed. Change takes an exclusive lock
 * on a separate ".lock" file, then loads, edits and saves; if the edit or the save throws, the old
 * list is put back.
 */
#include "server/office/Accounts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "server/office/Secrets.h"

// The build fails unless the log-in cost equals libsodium's interactive limits and the cheap cost
// is at least Argon2id's minimum.
static_assert(kLoginCost.Passes == crypto_pwhash_OPSLIMIT_INTERACTIVE);
static_assert(kLoginCost.Memory == crypto_pwhash_MEMLIMIT_INTERACTIVE);
static_assert(kCheapCost.Passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(kCheapCost.Memory >= crypto_pwhash_argon2id_MEMLIMIT_MIN);

namespace {

constexpr std::string_view kHeader = "kuralo-users 1";
constexpr std::string_view kHashPrefix = "$argon2id$";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool DecodeUtf8(std::string_view text, std::u32string& out) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
        // 3 and 11110xxx gives 4. A continuation byte, or any byte from 0xF8 up, gives 0 and
        // fails. For example, 0xE3 >> 4 == 14, so the sequence has 3 bytes.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // Keeps the payload bits of the lead byte. The mask is 0x7F >> 2 = 0x1F for length 2, 0x0F
        // for length 3 and 0x07 for length 4.
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // Each length has a least code point it may carry, and this rejects overlong forms. For
        // example, C0 80 decodes to 0, which is below 0x80, so it fails.
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out.push_back(code);
        i += length;
    }
    return true;
}

bool IsBlank(char32_t c) {
    // Space-like and invisible characters: Unicode spaces, zero-width and direction marks, line
    // and paragraph separators, other invisible format characters, and the byte order mark.
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A-Z are folded, so "Ana" and "ana" are the same name, while non-ASCII letters must match
// byte for byte.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The number of fields is always the number of tabs plus one. An empty line gives one empty
    // field, and a trailing tab gives an empty last field.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        fields.emplace_back(line.substr(start, tab - start));
    fields.emplace_back(line.substr(start));
    return fields;
}

std::string Count(std::size_t n) { return std::to_string(n); }

}  // namespace

std::string AccountNameProblem(std::string_view name) {
    if (name.empty()) return "利用者名が空です";
    std::u32string chars;
    if (!DecodeUtf8(name, chars)) return "利用者名が UTF-8 の文字として読めません";
    if (chars.size() > kMaxAccountName) return "利用者名は " + Count(kMaxAccountName) + " 文字までです";
    for (char32_t c : chars) {
        // C0 controls, DEL and C1 controls.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            return "利用者名に制御文字 (改行、タブ、NUL など) は使えません";
        if (IsBlank(c)) return "利用者名に空白は使えません";
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Non-ASCII characters pass this check; the Shift_JIS test below decides on them.
        if (c < 0x80 && !alnum && c != '.' && c != '_' && c != '-')
            return "利用者名に使える記号は「.」「_」「-」だけです (「,」「:」「/」などの区切りは使えません)";
    }
    // chars cannot be empty here: the name was checked as non-empty and decoded without error.
    if (chars.front() == '.' || chars.front() == '-') return "利用者名は「.」や「-」で始められません";
    if (!SjisExact(name)) return "利用者名に Shift_JIS (コードページ 932) にない文字があります";
    return {};
}

std::string PasswordProblem(std::string_view password) {
    if (password.find('\0') != std::string_view::npos) return "パスワードに NUL 文字は使えません";
    if (password.size() > kMaxPassword) return "パスワードは " + Count(kMaxPassword) + " バイトまでです";
    std::size_t characters = 0;
    // Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx), so a
    // three-byte kana counts as one.
    for (char c : password) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters < kMinPassword) return "パスワードは " + Count(kMinPassword) + " 文字以上にしてください";
    return {};
}

std::string RoleText(TRole role) { return role == TRole::Member ? "member" : "read-only"; }

TAccounts::TAccounts(std::string file, TPasswordCost cost) : FFile(std::move(file)), FCost(cost) {}

// A file that cannot be stat'ed gives a default signature. The modification time is kept in
// nanoseconds.
TAccounts::TSignature TAccounts::Current() const {
    struct stat st {};
    if (::stat(FFile.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, st.st_size, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

void TAccounts::Load() {
    const TSignature signature = Current();
    bool exists = false;
    // When the file does not exist, the list becomes empty rather than raising an error.
    const std::string text = ReadPrivateFile(FFile, &exists);
    if (exists) Parse(text);
    else FList.clear();
    Reindex();
    // The signature is taken before the read. If the file is written between the stat and the
    // read, the next Refresh sees a newer signature and reloads.
    FLoaded = signature;
    FFailed = {};
}

TAccounts::TRefresh TAccounts::Refresh(std::string* error) {
    const TSignature now = Current();
    // A version of the file that already failed to load is not parsed again on each call; it is
    // tried again only after the file changes.
    if (now == FLoaded || (now == FFailed && now.Size >= 0)) return TRefresh::Unchanged;
    // If the reload fails, the previous accounts stay in force instead of an empty list.
    const std::vector<TAccount> before = FList;
    try {
        Load();
        return TRefresh::Reloaded;
    } catch (const Exception& e) {
        FList = before;
        Reindex();
        FFailed = now;
        if (error) *error = e.Message();
        return TRefresh::Failed;
    }
}

void TAccounts::Parse(const std::string& text) {
    auto damaged = [&](std::size_t line, const std::string& why) {
        return Exception("ファイル " + FFile + " の " + Count(line) + " 行目が読めません (" + why +
                         ")。kuralo-server の利用者のコマンドが書いた形に直すか、バックアップから戻してください");
    };
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty() || lines.front() != kHeader)
        throw damaged(1, "「" + std::string(kHeader) + "」で始まっていません");
    std::vector<TAccount> list;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = SplitTabs(lines[i]);
        if (f.size() != 6) throw damaged(i + 1, "欄が " + Count(f.size()) + " 個あります。6 個のはずです");
        TAccount a;
        a.Name = f[0];
        if (const std::string problem = AccountNameProblem(a.Name); !problem.empty()) throw damaged(i + 1, problem);
        if (f[1] != "member" && f[1] != "read-only") throw damaged(i + 1, "役割が member でも read-only でもありません");
        a.Role = f[1] == "member" ? TRole::Member : TRole::ReadOnly;
        if (f[2] != "admin" && f[2] != "-") throw damaged(i + 1, "管理者の欄が admin でも - でもありません");
        a.Admin = f[2] == "admin";
        if (!IsLowerHex(f[3], 16)) throw damaged(i + 1, "スタンプが 16 桁の 16 進数ではありません");
        a.Stamp = f[3];
        if (f[4] != "-" && !IsTokenText(f[4])) throw damaged(i + 1, "フィードのトークンの形が違います");
        if (f[4] != "-") a.FeedToken = f[4];
        // crypto_pwhash_STRBYTES counts the terminator, so a stored hash must be shorter than it
        // to fit the buffers that libsodium's string functions use.
        if (!f[5].starts_with(kHashPrefix) || f[5].size() >= crypto_pwhash_STRBYTES)
            throw damaged(i + 1, "パスワードのハッシュが Argon2id の形ではありません");
        a.Hash = f[5];
        // Duplicates are refused ignoring ASCII case, as in Add.
        for (const TAccount& other : list)
            if (SameName(other.Name, a.Name)) throw damaged(i + 1, "同じ利用者名がもう一度あります");
        list.push_back(std::move(a));
    }
    FList = std::move(list);
}

void TAccounts::Reindex() {
    FByName.clear();
    FByFeed.clear();
    for (std::size_t i = 0; i < FList.size(); ++i) {
        // FByName is keyed by the exact spelling, so Find needs the name as it was stored. The
        // indices are valid only until FList changes, which is why each edit that adds, removes or
        // changes a token ends with Reindex.
        FByName.emplace(FList[i].Name, i);
        // Tokens are indexed by their digest, so FeedAccount looks up the digest of the token it
        // is given.
        if (!FList[i].FeedToken.empty()) FByFeed.emplace(TokenDigest(FList[i].FeedToken), i);
    }
}

void TAccounts::Save() {
    std::string text = std::string(kHeader) + "\n";
    for (const TAccount& a : FList)
        text += a.Name + "\t" + RoleText(a.Role) + "\t" + (a.Admin ? "admin" : "-") + "\t" + a.Stamp + "\t" +
                (a.FeedToken.empty() ? "-" : a.FeedToken) + "\t" + a.Hash + "\n";
    WritePrivateFile(FFile, text);
    // Records the signature of the file just written, so the next Refresh does not reload this
    // save.
    FLoaded = Current();
}

void TAccounts::Change(const std::function<void(TAccounts&)>& edit) {
    const std::string lockFile = FFile + ".lock";
    // The lock lives in its own file, not in the users file. Every Change that opens the same lock
    // file waits on it, whichever process runs it.
    const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) throw Exception("ファイル " + lockFile + " を開けません: " + std::strerror(errno));
    // flock is tried again only when a signal interrupts it.
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    try {
        // Reloads under the lock, so the edit applies to the file as it is now and not to an older
        // copy in memory.
        Load();
        const std::vector<TAccount> before = FList;
        try {
            edit(*this);
            Save();
        } catch (...) {
            FList = before;
            Reindex();
            throw;
        }
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
}

const TAccount* TAccounts::Find(std::string_view name) const {
    const auto it = FByName.find(std::string(name));
    // The pointer is valid only until FList next changes.
    return it == FByName.end() ? nullptr : &FList[it->second];
}

TAccount& TAccounts::Need(std::string_view name) {
    const auto it = FByName.find(std::string(name));
    if (it == FByName.end()) throw Exception("利用者 " + Printable(name) + " はいません");
    return FList[it->second];
}

std::string TAccounts::HashPassword(std::string_view password) const {
    EnsureSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (::crypto_pwhash_str_alg(hash, password.data(), password.size(), FCost.Passes, FCost.Memory,
                                crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception("パスワードのハッシュを作れません (メモリーが足りません)");
    return hash;
}

const TAccount* TAccounts::Verify(std::string_view name, std::string_view password) const {
    // A hash is checked even for an unknown name, using a dummy hash, so a wrong name takes about
    // as long as a wrong password.
    const bool good = PasswordMatches(HashToCheck(name), password);
    const TAccount* account = Find(name);
    return good && account ? account : nullptr;
}

std::string TAccounts::HashToCheck(std::string_view name) const {
    if (const TAccount* account = Find(name)) return account->Hash;
    // Made once, on first need, from a random password, so it cannot be expected to match. This is
    // how a const method fills FDummyHash.
    if (FDummyHash.empty()) FDummyHash = HashPassword(RandomToken());
    return FDummyHash;
}

bool TAccounts::PasswordMatches(const std::string& hash, std::string_view password) {
    // Passwords longer than kMaxPassword are refused before any hashing is done.
    if (password.size() > kMaxPassword) return false;
    EnsureSodium();
    return ::crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool TAccounts::NeedsRehash(const TAccount& account) const {
    EnsureSodium();
    // libsodium also reports a malformed hash as needing a rehash.
    return ::crypto_pwhash_str_needs_rehash(account.Hash.c_str(), FCost.Passes, FCost.Memory) != 0;
}

void TAccounts::Rehash(std::string_view name, std::string_view password) {
    // The new hash is made from the given password, so that password must first verify.
    if (!Verify(name, password)) throw Exception("パスワードが違うので、ハッシュを作り直しません");
    Need(name).Hash = HashPassword(password);
}

void TAccounts::Add(const std::string& name, std::string_view password, TRole role, bool admin) {
    if (const std::string problem = AccountNameProblem(name); !problem.empty()) throw Exception(problem);
    for (const TAccount& a : FList)
        if (SameName(a.Name, name)) throw Exception("利用者 " + a.Name + " はもういます");
    if (const std::string problem = PasswordProblem(password); !problem.empty()) throw Exception(problem);
    // The stamp is 8 random bytes written as 16 hex digits, the form Parse accepts. The account
    // starts with no feed token.
    FList.push_back({name, role, admin, RandomHex(8), {}, HashPassword(password)});
    Reindex();
}

void TAccounts::SetPassword(std::string_view name, std::string_view password) {
    TAccount& account = Need(name);
    if (const std::string problem = PasswordProblem(password); !problem.empty()) throw Exception(problem);
    account.Hash = HashPassword(password);
    // No Reindex here: neither the name nor the feed token changes.
    account.Stamp = RandomHex(8);
}

void TAccounts::Remove(std::string_view name) {
    const TAccount& account = Need(name);
    // Turns the reference into an index for erase. Every later index shifts down by one, so
    // Reindex follows.
    FList.erase(FList.begin() + (&account - FList.data()));
    Reindex();
}

const std::string& TAccounts::FeedToken(std::string_view name) {
    TAccount& account = Need(name);
    // Made on first request and then kept; later calls return the same token until RevokeFeed.
    if (account.FeedToken.empty()) {
        account.FeedToken = RandomToken();
        Reindex();
    }
    return account.FeedToken;
}

void TAccounts::RevokeFeed(std::string_view name) {
    Need(name).FeedToken.clear();
    Reindex();
}

const TAccount* TAccounts::FeedAccount(std::string_view token) const {
    // Badly formed tokens are refused before their digest is computed.
    if (!IsTokenText(token)) return nullptr;
    const auto it = FByFeed.find(TokenDigest(token));
    return it == FByFeed.end() ? nullptr : &FList[it->second];
}
