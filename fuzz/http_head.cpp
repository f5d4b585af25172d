// What the server reads of an HTTP request itself, around Qt's parser: the
// listener's check of an API request's announced body, the month query of
// the page's API and the token of a secret feed address.
#include "fuzz/FuzzTarget.h"
#include "server/web/FeedService.h"
#include "server/web/PageApi.h"

namespace {

constexpr int64_t kMost = 8 * 1024;

// A length of decimal digits compared with kMost, however many digits.
bool Beyond(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits.size() > 5 || std::stoll(std::string(digits)) > kMost;
}

}  // namespace

KURALO_FUZZ_TARGET(http_head) {
    const bool large = ApiBodyTooLarge(input, kMost);
    if (large) FUZZ_CHECK(input.starts_with("POST /api/") && input.find("\r\n\r\n") != std::string_view::npos);
    // Only the head counts: what follows it does not change the answer.
    if (const std::size_t end = input.find("\r\n\r\n"); end != std::string_view::npos)
        FUZZ_CHECK(ApiBodyTooLarge(input.substr(0, end + 4), kMost) == large);

    // A head of the input's digits as its length: refused exactly when the
    // number is larger than the API takes.
    std::string digits;
    for (char c : input)
        if (c >= '0' && c <= '9') digits += c;
    if (!digits.empty()) {
        const std::string head = "POST /api/entries HTTP/1.1\r\nHost: kuralo\r\ncontent-LENGTH:  " + digits +
                                 " \r\nContent-Type: application/json\r\n\r\n{";
        FUZZ_CHECK(ApiBodyTooLarge(head, kMost) == Beyond(digits));
        FUZZ_CHECK(ApiBodyTooLarge(head + "\r\nContent-Length: -" + digits, kMost) == Beyond(digits));
        // Given twice, the larger counts.
        const std::string twice = "POST /api/login HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: " + digits +
                                  "\r\n\r\n";
        FUZZ_CHECK(ApiBodyTooLarge(twice, kMost) == Beyond(digits));
    }

    const TMonthQuery month = ParseMonthQuery(input);
    if (month.Error.empty() && !month.Current) {
        FUZZ_CHECK(month.Year >= kPageFirstYear && month.Year <= kPageLastYear);
        FUZZ_CHECK(month.Month >= 1 && month.Month <= 12);
        const TMonthQuery again =
            ParseMonthQuery("m=" + std::to_string(month.Month) + "&y=" + std::to_string(month.Year));
        FUZZ_CHECK(again.Error.empty() && again.Year == month.Year && again.Month == month.Month);
    }

    if (const std::optional<std::string> token = FeedTokenOf(input)) {
        FUZZ_CHECK(!token->empty() && token->find('/') == std::string::npos);
        FUZZ_CHECK(FeedTokenOf("/feed/" + *token + "/schedule.ics") == token);
    }
}
