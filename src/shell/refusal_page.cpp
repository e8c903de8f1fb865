// The weights of Accept-Language as HTTP writes them (RFC 9110 section 12.4.2), read strictly:
// a weight that is none refuses its tag rather than counting as 1.
#include "shell/refusal_page.hpp"

#include <algorithm>
#include <vector>

#include "base/ascii_case.hpp"

namespace kestrum::shell {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A weight as HTTP writes it, in thousandths: "0" or "1", then a point and up to three digits
// ("1" only with zeros).
std::optional<int> weight_of(std::string_view text) {
  // The first character alone settles the whole part, so "2" or ".5" is refused here.
  if (text.empty() || (text.front() != '0' && text.front() != '1')) return std::nullopt;
  int thousandths = text.front() == '1' ? 1000 : 0;
  if (text.size() == 1) return thousandths;
  // Five characters are a digit, the point and three decimals, which keeps the scale below at 100,
  // 10 or 1 whenever it is used. "1." passes with no decimals and stays 1000.
  if (text[1] != '.' || text.size() > 5) return std::nullopt;
  int scale = 100;
  for (char digit : text.substr(2)) {
    // The sum reaches 1000 just from a leading "1", as "0.999" gives 999; so "1.000" is taken and
    // "1.001" refused.
    if (digit < '0' || digit > '9' || (thousandths == 1000 && digit != '0')) return std::nullopt;
    // "0.85" adds 8 * 100, then 5 * 10, which makes 850.
    thousandths += (digit - '0') * scale;
    scale /= 10;
  }
  return thousandths;
}

// The weight an Accept-Language item gives its tag: 1 unless it says otherwise.
std::optional<int> item_weight(std::string_view parameters) {
  // Stays 1000 when there are no parameters, as in "en;", or none of them is named "q"; other
  // parameters are passed over.
  int weight = 1000;
  while (!parameters.empty()) {
    const std::size_t end = parameters.find(';');
    const std::string_view parameter = trimmed(parameters.substr(0, end));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && base::equals_ignoring_ascii_case(trimmed(parameter.substr(0, equals)), "q")) {
      const auto given = weight_of(trimmed(parameter.substr(equals + 1)));
      // One malformed weight refuses the tag at once, even beside a valid one; of several valid
      // weights the last counts.
      if (!given) return std::nullopt;
      weight = *given;
    }
    // Must come before the removal: npos + 1 wraps to 0, so nothing would be removed and the loop
    // would not end.
    if (end == std::string_view::npos) break;
    parameters.remove_prefix(end + 1);
  }
  return weight;
}

// What to open instead, in either language. The line quoted is the one the program prints,
// which is English in both.
std::string page_html(TextLanguage language, std::string_view address) {
  const std::string printed = "KESTRUM Studio is serving http://" + std::string(address) + "/?token=…";
  if (language == TextLanguage::chinese) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>KESTRUM Studio：请打开它输出的地址</title>\n</head>\n<body>\n"
           "<h1>请打开 KESTRUM Studio 输出的地址</h1>\n"
           "<p>此地址未携带当前运行的 KESTRUM Studio 的令牌：它来自该程序之前的某次启动，或者没有令牌。</p>\n"
           "<p>请打开 <code>kestrum-studio --serve</code>（或 <code>make run</code>）启动时输出的地址，包括其中的令牌：</p>\n"
           "<p><code>" + printed + "</code></p>\n"
           "<p>每次启动都会生成新的令牌，因此重新加载之前的页面无法连接到重新启动后的程序。</p>\n"
           "</body>\n</html>\n";
  }
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>KESTRUM Studio: open the address it printed</title>\n</head>\n<body>\n"
         "<h1>Open the address KESTRUM Studio printed</h1>\n"
         "<p>This address does not carry the token of the KESTRUM Studio running here: it belongs to an "
         "earlier start of the program, or has no token.</p>\n"
         "<p>Open the address that <code>kestrum-studio --serve</code> (or <code>make run</code>) printed when it "
         "started, with its token:</p>\n"
         "<p><code>" + printed + "</code></p>\n"
         "<p>Each start prints a new token, so a reload of an earlier page does not reach the program started "
         "again.</p>\n"
         "</body>\n</html>\n";
}

}  // namespace

// Collects the tags with a usable weight, orders them by it and takes the first that names one of
// the two languages. For "de, zh-TW, zh-CN;q=0.8, en;q=0.5" the order is 1000, 1000, 800, 500;
// "de" and "zh-TW" name neither language, so "zh-CN" decides and the answer is Chinese. An empty
// list, or one without a known language, gives English.
TextLanguage page_language(std::string_view accept_language) {
  struct Item {
    int weight;
    // A view into the caller's header text, which has to outlive the sorting and the search below.
    std::string_view tag;
  };
  std::vector<Item> items;
  while (!accept_language.empty()) {
    const std::size_t end = accept_language.find(',');
    const std::string_view item = accept_language.substr(0, end);
    const std::size_t semicolon = item.find(';');
    const std::string_view tag = trimmed(item.substr(0, semicolon));
    const auto weight = semicolon == std::string_view::npos ? std::optional(1000) : item_weight(item.substr(semicolon + 1));
    // Empty items, as between the commas of "en,,zh", are dropped here together with refused
    // weights and weights of 0.
    if (!tag.empty() && weight && *weight > 0) items.push_back({*weight, tag});
    if (end == std::string_view::npos) break;
    accept_language.remove_prefix(end + 1);
  }
  // The sort has to be stable: tags of equal weight keep the order the browser listed them in, so
  // "zh, en" gives Chinese and "en, zh" English.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.weight > b.weight; });
  for (const Item& item : items) {
    if (auto language = language_of_tag(item.tag)) return *language;
  }
  return TextLanguage::english;
}

std::string accept_language_of(const ServedRequest& request) {
  std::string joined;
  for (auto [at, end] = request.equal_range(http::field::accept_language); at != end; ++at) {
    // The comma is the separator page_language splits at, so the fields "zh" and "en;q=0.5" read
    // like one field "zh,en;q=0.5". Without such a field the text stays empty, which leads to
    // English.
    if (!joined.empty()) joined += ',';
    joined += at->value();
  }
  return joined;
}

RefusalPage refusal_page(const ServedRequest& request, std::string_view address) {
  // The joined text is a temporary that lives until this statement ends; the result is a plain
  // enum value and keeps no view into it.
  const TextLanguage language = page_language(accept_language_of(request));
  return RefusalPage{language == TextLanguage::chinese ? "zh-CN" : "en", page_html(language, address)};
}

}  // namespace kestrum::shell
