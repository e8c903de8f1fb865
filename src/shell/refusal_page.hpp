// The page a browser gets when it opens an address of the served host without the token this
// start printed: the address of an earlier start, or a reload of a page of one. It says what to
// open instead, in the browser's language, and is still a refusal: 403, closed, no cookie, not
// framable, no script nor style (refusal_exchange in http_front.hpp writes it).
#pragma once

#include <string>
#include <string_view>

#include "shell/language_tag.hpp"
#include "shell/request_reader.hpp"

namespace kestrum::shell {

// Simplified Chinese when the browser's Accept-Language asks for it before English, by the
// weights it gives, as the page itself chooses its language (a Traditional Chinese tag is passed
// over; a weight of 0, or one that is no weight, refuses its tag); English otherwise.
TextLanguage page_language(std::string_view accept_language);

// Every Accept-Language field of the request, joined as one list.
std::string accept_language_of(const ServedRequest& request);

// The page for `request`, naming the line the program printed for `address` (127.0.0.1:PORT),
// its token left out.
RefusalPage refusal_page(const ServedRequest& request, std::string_view address);

}  // namespace kestrum::shell
