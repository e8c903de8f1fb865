// The development server's address, the mapping of window requests onto it, the policy of the
// page it writes, and the asynchronous fetch.
#include "shell/development_server.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "shell/script_hashes.hpp"

namespace kestrum::shell {

// Turns a window URI into an HTTP URL, GETs it through libsoup, and shapes what came back into the
// window's answer. The address is compiled in through KESTRUM_DEV_SERVER and is empty without it,
// which the other functions do not check. They do not call one another: the caller carries the URL
// into the fetch, and the status, type and body from its callback into development_response.
std::string_view development_server() {
#ifdef KESTRUM_DEV_SERVER
  return KESTRUM_DEV_SERVER;
#else
  return {};
#endif
}

std::string development_url(std::string_view server, std::string_view origin, std::string_view uri) {
  // Without a '#', find gives npos and substr keeps the whole URI.
  std::string_view rest = uri.substr(0, uri.find('#'));
  if (rest.starts_with(origin)) {
    rest.remove_prefix(origin.size());
  } else {
    rest = {};
  }
  std::string url(server);
  if (!rest.starts_with('/')) url += '/';
  url += rest;
  return url;
}

AssetResponse development_response(const ContentSecurityPolicy& policy, int status, std::string content_type,
                                   std::string body) {
  AssetResponse response{status, std::move(content_type), std::nullopt, std::move(body)};
  // The comparison is exact, so the type must come without parameters such as a charset.
  if (response.content_type != "text/html") return response;
  // The hashes cover these exact bytes: a body changed afterwards would no longer match its
  // policy.
  auto hashes = inline_script_hashes(response.body);
  if (!hashes) {
    return AssetResponse{500, "text/plain", std::nullopt,
                         "The hashes of the development page's inline scripts could not be computed."};
  }
  std::vector<std::string_view> sources(hashes->begin(), hashes->end());
  response.policy = policy_header(policy, sources);
  return response;
}

void fetch_from_development_server(const std::string& url,
                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                   DevelopmentFetchDone done) {
  // One session for the process: it keeps the connections to the server open between requests.
  static SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new("GET", url.c_str());
  // Here `done` runs before this function returns, not later from the main loop.
  if (message == nullptr) {
    done(502, "text/plain", "The development server address '" + url + "' is not a valid URL.");
    return;
  }
  SoupMessageHeaders* request_headers = soup_message_get_request_headers(message);
  for (const auto& [name, value] : headers) soup_message_headers_append(request_headers, name.c_str(), value.c_str());
  struct Pending {
    SoupMessage* message;
    std::string url;
    DevelopmentFetchDone done;
  };
  // The callback runs after this call has returned, so what it needs lives on the heap, with its
  // own copy of `url`; the callback's unique_ptr frees it on both paths.
  auto* pending = new Pending{message, url, std::move(done)};
  soup_session_send_and_read_async(
      session, message, G_PRIORITY_DEFAULT, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> fetched(static_cast<Pending*>(data));
        GError* error = nullptr;
        GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        // Only a failed exchange lands here; a 404 still has bytes and keeps its own status.
        if (bytes == nullptr) {
          std::string reason = error != nullptr ? error->message : "no answer";
          g_clear_error(&error);
          g_object_unref(fetched->message);
          fetched->done(502, "text/plain", "The development server did not answer " + fetched->url + ": " + reason);
          return;
        }
        gsize size = 0;
        const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // GBytes may give a null pointer for an empty body, hence the "" with size 0.
        std::string body(data_bytes != nullptr ? data_bytes : "", size);
        g_bytes_unref(bytes);
        const char* type =
            soup_message_headers_get_content_type(soup_message_get_response_headers(fetched->message), nullptr);
        int status = static_cast<int>(soup_message_get_status(fetched->message));
        g_object_unref(fetched->message);
        fetched->done(status, type != nullptr ? type : "application/octet-stream", std::move(body));
      },
      pending);
}

}  // namespace kestrum::shell
