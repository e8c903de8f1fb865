// GTK 3 + WebKitGTK 4.1. The kestrum scheme answers the page's assets from the embedded table
// (a development build's from its development server) and the page's command calls; answers
// from task threads are handed back to the event-loop thread, where WebKit must be called.
#include "shell/window_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/dispatch/json_text.hpp"
#include "platform/xdg_paths.hpp"
#include "shell/asset_service.hpp"
#include "shell/development_server.hpp"
#include "shell/dialog_options.hpp"
#include "shell/event_loop.hpp"
#include "shell/graphics_acceleration.hpp"
#include "shell/ipc_router.hpp"
#include "shell/language_tag.hpp"
#include "shell/percent_decode.hpp"
#include "shell/window_icon.hpp"

namespace kestrum::shell {
namespace {

constexpr std::string_view kIpcPrefix = "kestrum://localhost/ipc/";

// What the smoke watch reports whenever it changes: the workspace heading and the count of page
// errors (which tab is shown, and that showing it raised no error); the focused control (so that
// the window check can walk to a control by the keyboard and see where the focus lands after a
// native dialog) and its centre in the window (where a test points at it); the stage's frame
// counter (that the preview draws while its cost is measured).
constexpr std::array<const char*, 4> kWatchedPageStates = {
    "(() => { const heading = document.querySelector('.workspace-heading h1');"
    " const errors = window.__kestrumSmokeErrors || [];"
    " return 'page ' + (heading ? heading.textContent : '-') + ' errors ' + errors.length"
    " + (errors.length ? ' first ' + errors[0] : ''); })()",
    "(() => { const e = document.activeElement;"
    " if (!e || e === document.body) return 'focus none';"
    " const name = (e.getAttribute('aria-label') || e.textContent || '').trim().replace(/\\s+/g, ' ');"
    " return 'focus ' + e.tagName.toLowerCase() + ' ' + name.slice(0, 60); })()",
    "(() => { const e = document.activeElement; if (!e || e === document.body) return 'focus-at none';"
    " const r = e.getBoundingClientRect();"
    " return 'focus-at ' + Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2); })()",
    "(() => { const counter = document.querySelector('[data-testid=frame-counter]');"
    " return 'frames ' + (counter ? Number(counter.textContent) : '-'); })()",
};

struct WindowHost {
  const ApplicationContext* context = nullptr;
  std::unique_ptr<RunningApplication> running;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // A line per event for the window smoke test (KESTRUM_SMOKE_REPORT names the file).
  std::string smoke_report;
  std::set<std::string> reported_commands;
  // The last of each watched page state the smoke test was told, once the page is watched.
  std::array<std::string, kWatchedPageStates.size()> last_page_states;
  bool watching_page = false;
  // KESTRUM_KEEP_WEBKIT_ACCELERATION: the window check measures the preview's cost with WebKit's
  // default too, on machines where the probe turns acceleration off.
  bool keep_webkit_acceleration = false;
  // The page's language (its <html lang>), as the page last told it: the context menu's.
  std::string page_language;
};

// The page's background (the style sheet's --bg), drawn by the window and the web view before
// the page's first paint.
constexpr const char* kPageBackground = "#080d11";

// The shell's own scripts run in a world of their own: they see the page's document, and the
// page sees nothing of them (nor does its policy apply to them).
constexpr const char* kShellWorld = "kestrum-shell";

// Tells the shell the page's language whenever the page sets it.
constexpr const char* kPageLanguageHandler = "kestrumPageLanguage";
constexpr const char* kPageLanguageScript =
    "(() => { const root = document.documentElement;"
    " const tell = () => window.webkit.messageHandlers.kestrumPageLanguage.postMessage(root.lang || '');"
    " new MutationObserver(tell).observe(root, { attributes: true, attributeFilter: ['lang'] }); tell(); })();";

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void report(const WindowHost& host, const std::string& line) {
  if (host.smoke_report.empty()) return;
  std::ofstream out(host.smoke_report, std::ios::app);
  out << line << '\n';
}

void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type,
            std::string body, const std::optional<std::string>& policy) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Replacing the headers hides the media type set above from the page's fetch(); name it
  // here too so the page can tell a JSON answer from raw bytes by its header.
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kWindowOrigin);
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_command(WebKitURISchemeRequest* request, app::CommandAnswer answer) {
  switch (answer.kind) {
    case app::CommandAnswer::Kind::json:
      finish(request, 200, "application/json", std::move(answer.body), std::nullopt);
      break;
    case app::CommandAnswer::Kind::bytes:
      finish(request, 200, "application/octet-stream", std::move(answer.body), std::nullopt);
      break;
    case app::CommandAnswer::Kind::error:
      finish(request, 400, "application/json", std::move(answer.body), std::nullopt);
      break;
  }
}

// The body of a command call, or none when it exceeds the limit.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char chunk[64 * 1024];
  for (;;) {
    gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (got <= 0) break;
    body.append(chunk, static_cast<std::size_t>(got));
    if (body.size() > app::kMaxRequestBodyBytes) {
      g_object_unref(stream);
      return std::nullopt;
    }
  }
  g_object_unref(stream);
  return body;
}

void open_native_dialog(WindowHost* host, std::string_view body, app::Reply reply) {
  DialogOptions options = parse_dialog_options(body);
  // The title and the filters' names are the page's, in its language; the buttons are the
  // chooser's own, in the system's.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : nullptr, host->window,
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(file_chooser, options.multiple);
  if (options.default_path) {
    if (std::filesystem::is_directory(*options.default_path)) {
      gtk_file_chooser_set_current_folder(file_chooser, options.default_path->c_str());
    } else {
      gtk_file_chooser_set_filename(file_chooser, options.default_path->c_str());
    }
  }
  for (const DialogFilter& filter : options.filters) {
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(file_chooser, file_filter);  // takes the floating reference
  }
  auto* pending = new app::Reply(std::move(reply));
  g_object_set_data_full(G_OBJECT(chooser), "kestrum-reply", pending,
                         [](gpointer data) { delete static_cast<app::Reply*>(data); });
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer) {
    auto* pending_reply = static_cast<app::Reply*>(g_object_get_data(G_OBJECT(dialog), "kestrum-reply"));
    std::string answer = "null";
    if (response == GTK_RESPONSE_ACCEPT) {
      GtkFileChooser* chosen = GTK_FILE_CHOOSER(dialog);
      if (gtk_file_chooser_get_select_multiple(chosen)) {
        GSList* files = gtk_file_chooser_get_filenames(chosen);
        answer = "[";
        for (GSList* at = files; at != nullptr; at = at->next) {
          if (at != files) answer += ",";
          answer += app::quote_json(static_cast<char*>(at->data));
        }
        answer += "]";
        g_slist_free_full(files, g_free);
      } else if (char* file = gtk_file_chooser_get_filename(chosen); file != nullptr) {
        answer = app::quote_json(file);
        g_free(file);
      }
    }
    (*pending_reply)(app::CommandAnswer{app::CommandAnswer::Kind::json, answer});
    g_object_unref(dialog);
  }), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// The request headers the development server decides by (a style sheet is asked for as a module
// or as a style sheet by its Accept and Sec-Fetch-Dest).
std::vector<std::pair<std::string, std::string>> forwarded_headers(WebKitURISchemeRequest* request) {
  std::vector<std::pair<std::string, std::string>> forwarded;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return forwarded;
  for (const char* name : {"Accept", "Sec-Fetch-Dest"}) {
    if (const char* value = soup_message_headers_get_one(headers, name)) forwarded.emplace_back(name, value);
  }
  return forwarded;
}

void answer_from_development_server(WindowHost* host, WebKitURISchemeRequest* request, std::string_view uri) {
  g_object_ref(request);
  std::string url = development_url(host->context->development_server, kWindowOrigin, uri);
  fetch_from_development_server(url, forwarded_headers(request),
                                [host, request](int status, std::string content_type, std::string body) {
                                  AssetResponse answer = development_response(host->context->development_policy, status,
                                                                              std::move(content_type), std::move(body));
                                  finish(request, answer.status, answer.content_type, std::move(answer.body),
                                         answer.policy);
                                  g_object_unref(request);
                                });
}

void on_kestrum_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* host = static_cast<WindowHost*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with(kIpcPrefix)) {
    if (!host->context->development_server.empty()) {
      answer_from_development_server(host, request, uri);
      return;
    }
    AssetResponse asset = serve_asset(*host->context->assets, host->context->window_policy,
                                      kWindowOrigin, uri);
    finish(request, asset.status, asset.content_type, std::move(asset.body), asset.policy);
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::strcmp(method, "POST") != 0) {
    finish(request, 405, "application/json", app::quote_json("Commands are called with POST."),
           std::nullopt);
    return;
  }
  std::string_view rest = uri.substr(kIpcPrefix.size());
  std::string name = percent_decode(rest.substr(0, rest.find_first_of("?#")));
  std::optional<std::string> body = read_body(request);
  if (!body) {
    finish(request, 413, "application/json",
           app::quote_json("The request body is larger than the 64 MiB limit."), std::nullopt);
    return;
  }
  if (host->reported_commands.insert(name).second) report(*host, "ipc " + name);
  g_object_ref(request);
  auto dialog = [host](std::string_view args, app::Reply reply) {
    open_native_dialog(host, args, std::move(reply));
  };
  route_call(*host->running->dispatcher, dialog, name, *body,
             [request](app::CommandAnswer answer) {
               // WebKit is called on the event-loop thread only.
               auto shared = std::make_shared<app::CommandAnswer>(std::move(answer));
               post_to_event_loop([request, shared] {
                 finish_command(request, std::move(*shared));
                 g_object_unref(request);
               });
             });
}

bool is_our_origin(std::string_view uri) {
  return uri == kWindowOrigin || uri.starts_with(std::string(kWindowOrigin) + "/");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || !is_our_origin(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// Runs one of the smoke test's scripts in the page and hands its answer, as text, to `then`.
void evaluate_for_smoke(WindowHost* host, const char* script, std::function<void(WindowHost&, const std::string&)> then) {
  struct Pending {
    WindowHost* host;
    std::function<void(WindowHost&, const std::string&)> then;
  };
  webkit_web_view_evaluate_javascript(
      host->view, script, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value == nullptr) return;
        char* text = jsc_value_to_string(value);
        pending->then(*pending->host, text);
        g_free(text);
        g_object_unref(value);
      },
      new Pending{host, std::move(then)});
}

// For the smoke test: the page's errors are counted from load on, and every half second each of
// kWatchedPageStates is reported whenever it changed.
void watch_page(WindowHost* host) {
  static constexpr const char* kCountErrors =
      "(() => { if (!window.__kestrumSmokeErrors) { const errors = window.__kestrumSmokeErrors = [];"
      " addEventListener('error', (e) => errors.push(String(e.message)));"
      " addEventListener('unhandledrejection', (e) => errors.push(String(e.reason))); } return 0; })()";
  webkit_web_view_evaluate_javascript(host->view, kCountErrors, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (host->watching_page) return;
  host->watching_page = true;
  g_timeout_add(500, +[](gpointer data) -> gboolean {
    auto* watched_host = static_cast<WindowHost*>(data);
    for (std::size_t i = 0; i < kWatchedPageStates.size(); ++i) {
      evaluate_for_smoke(watched_host, kWatchedPageStates[i], [i](WindowHost& watched, const std::string& text) {
        if (watched.last_page_states[i] == text) return;
        watched.last_page_states[i] = text;
        report(watched, text);
      });
    }
    return G_SOURCE_CONTINUE;
  }, host);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* host = static_cast<WindowHost*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(host->window, &width, &height);
  report(*host, "loaded " + std::string(webkit_web_view_get_uri(view)) + " " +
                    std::to_string(width) + "x" + std::to_string(height) + " " +
                    gtk_window_get_title(host->window));
  if (host->smoke_report.empty()) return;
  watch_page(host);
  // The pending workflow operations store takes its locked path only where the page has Web
  // Locks and random UUIDs; both need the scheme to count as a secure context.
  static constexpr const char* kFeatureProbe =
      "(() => 'features locks ' + (navigator.locks ? 'yes' : 'no') + ' uuid '"
      " + (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? 'yes' : 'no')"
      " + ' secure ' + (window.isSecureContext ? 'yes' : 'no'))()";
  evaluate_for_smoke(host, kFeatureProbe, [](WindowHost& probed, const std::string& text) { report(probed, text); });
  // The smoke test checks that the page's local storage survives a restart.
  static constexpr const char* kStorageProbe =
      "(() => { try { const before = localStorage.getItem('kestrum.smoke');"
      " localStorage.setItem('kestrum.smoke', 'kept'); return 'storage ' + before; }"
      " catch (e) { return 'storage failed ' + e.name; } })()";
  evaluate_for_smoke(host, kStorageProbe, [](WindowHost& probed, const std::string& text) {
    report(probed, text);
    // And that the page cannot navigate away from our origin.
    webkit_web_view_evaluate_javascript(probed.view, "location.assign('file:///'); 0", -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    g_timeout_add(1000, +[](gpointer later) -> gboolean {
      auto* checked = static_cast<WindowHost*>(later);
      report(*checked, "uri " + std::string(webkit_web_view_get_uri(checked->view)));
      return G_SOURCE_REMOVE;
    }, &probed);
  });
}

void on_page_language(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* host = static_cast<WindowHost*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  host->page_language = text;
  g_free(text);
}

// WebKit's editing command for an entry, and the entry of WebKit's own menu that stands for it.
struct WebKitEditing {
  const char* command;
  WebKitContextMenuAction stock;
};

WebKitEditing webkit_editing(EditingAction action) {
  switch (action) {
    case EditingAction::cut:
      return {WEBKIT_EDITING_COMMAND_CUT, WEBKIT_CONTEXT_MENU_ACTION_CUT};
    case EditingAction::copy:
      return {WEBKIT_EDITING_COMMAND_COPY, WEBKIT_CONTEXT_MENU_ACTION_COPY};
    case EditingAction::paste:
      return {WEBKIT_EDITING_COMMAND_PASTE, WEBKIT_CONTEXT_MENU_ACTION_PASTE};
    case EditingAction::select_all:
      break;
  }
  return {WEBKIT_EDITING_COMMAND_SELECT_ALL, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL};
}

// Whether WebKit's own menu offers `action` enabled (Cut and Copy only with a selection); one it
// does not list is taken as enabled.
bool offered_enabled(WebKitContextMenu* menu, WebKitContextMenuAction action) {
  for (GList* at = webkit_context_menu_get_items(menu); at != nullptr; at = at->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(at->data);
    if (webkit_context_menu_item_get_stock_action(item) != action) continue;
    GAction* gaction = webkit_context_menu_item_get_gaction(item);
    return gaction == nullptr || g_action_get_enabled(gaction);
  }
  return true;
}

// WebKit's menu rebuilt from context_menu_entries: our labels, WebKit's enabled states, and the
// editing commands run on the view; no menu at all where there are no entries.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer data) {
  auto* host = static_cast<WindowHost*>(data);
  const auto entries = context_menu_entries(webkit_hit_test_result_context_is_editable(hit), host->page_language);
  std::string shown;
  for (const EditingEntry& entry : entries) shown += " " + std::string(entry.label);
  report(*host, "context-menu" + (shown.empty() ? std::string(" none") : shown));
  if (entries.empty()) return TRUE;
  std::vector<WebKitContextMenuItem*> items;
  for (const EditingEntry& entry : entries) {
    const WebKitEditing editing = webkit_editing(entry.action);
    GSimpleAction* action = g_simple_action_new(editing.command, nullptr);
    g_simple_action_set_enabled(action, offered_enabled(menu, editing.stock));
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction* activated, GVariant*, gpointer target) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(target), g_action_get_name(G_ACTION(activated)));
    }), view);
    if (entry.action == EditingAction::select_all) items.push_back(webkit_context_menu_item_new_separator());
    items.push_back(webkit_context_menu_item_new_from_gaction(G_ACTION(action), std::string(entry.label).c_str(), nullptr));
    g_object_unref(action);  // the item holds it
  }
  webkit_context_menu_remove_all(menu);
  for (WebKitContextMenuItem* item : items) webkit_context_menu_append(menu, item);
  return FALSE;
}

// The work area of the monitor the window opens on: the one under the pointer (where the
// operator started it), else the primary one, else the first; none without a monitor.
std::optional<WorkArea> work_area_of_opening_monitor(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return WorkArea{area.x, area.y, area.width, area.height};
}

void place_window(GtkWindow* window) {
  const std::optional<WorkArea> area = work_area_of_opening_monitor(window);
  const FirstWindowGeometry geometry = first_window_geometry(area.value_or(WorkArea{}));
  gtk_window_set_default_size(window, geometry.width, geometry.height);
  GdkGeometry hints{};
  hints.min_width = geometry.min_width;
  hints.min_height = geometry.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (area) {
    gtk_window_move(window, geometry.x, geometry.y);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  if (geometry.maximize) gtk_window_maximize(window);
}

// Focuses the page's first control a Tab reaches (`first` true) or its last, within an open
// modal dialog where there is one (as the page's own Tab order keeps it there).
constexpr const char* kFocusEndControl =
    "(() => { const scope = document.querySelector('dialog:modal') || document;"
    " const controls = [...scope.querySelectorAll('a[href], button, input, select, textarea, summary, [tabindex]')]"
    "   .filter((e) => e.tabIndex >= 0 && !e.disabled && !e.closest('[inert]') && e.getClientRects().length > 0);"
    " const control = controls.at(first ? 0 : -1); if (control) control.focus(); })()";

// Tab past the page's last control (Shift+Tab past its first) moves the focus out of the web
// view, to the window's next widget, and it has none: GTK would leave the focus nowhere for one
// stop. The page's focus goes round to its other end instead, and the view keeps the focus.
gboolean on_window_focus(GtkWidget* window, GtkDirectionType direction, gpointer data) {
  auto* host = static_cast<WindowHost*>(data);
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  if (gtk_window_get_focus(GTK_WINDOW(window)) != GTK_WIDGET(host->view)) return FALSE;
  const std::string script = std::string("{ const first = ") + (direction == GTK_DIR_TAB_FORWARD ? "true" : "false") +
                             "; " + kFocusEndControl + "; }";
  webkit_web_view_evaluate_javascript(host->view, script.c_str(), -1, kShellWorld, nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

// Before the page loads, since WebKit picks its compositing mode for the page's first paint.
void choose_acceleration_for(WindowHost* host) {
  AccelerationChoice choice = choose_acceleration(
      probe_graphics("/dev/dri", "/sys/class/drm", environment_variable));
  if (host->keep_webkit_acceleration && choice.policy != AccelerationPolicy::webkit_default) {
    choice = {AccelerationPolicy::webkit_default,
              "KESTRUM_KEEP_WEBKIT_ACCELERATION, where the probe chose never: " + choice.reason};
  }
  if (choice.policy == AccelerationPolicy::never) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(host->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  report(*host, "acceleration " + std::string(policy_name(choice.policy)) + " (" + choice.reason + ")");
}

void create_window(WindowHost* host, GtkApplication* application) {
  auto state_base = platform::user_state_dir();
  std::string storage = state_base ? (*state_base / kApplicationIdentifier).string() : std::string();
  WebKitWebsiteDataManager* data_manager =
      storage.empty() ? webkit_website_data_manager_new(nullptr)
                      : webkit_website_data_manager_new("base-data-directory", storage.c_str(),
                                                        "base-cache-directory",
                                                        (storage + "/cache").c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "kestrum");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kestrum");
  webkit_web_context_register_uri_scheme(web_context, "kestrum", on_kestrum_request, host, nullptr);

  host->window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_widget_set_name(GTK_WIDGET(host->window), "main");
  gtk_window_set_title(host->window, kProductName);
  place_window(host->window);
  GtkCssProvider* background = gtk_css_provider_new();
  const std::string background_css = std::string("window { background-color: ") + kPageBackground + "; }";
  gtk_css_provider_load_from_data(background, background_css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(host->window)), GTK_STYLE_PROVIDER(background),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(background);
  // The pixels are static, so the pixbuf borrows them instead of copying.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(window_icon_rgba().data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                             kWindowIconSize, kWindowIconSize, kWindowIconSize * 4,
                                             nullptr, nullptr);
  gtk_window_set_icon(host->window, icon);
  g_object_unref(icon);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_in_world(content, kPageLanguageHandler, kShellWorld);
  g_signal_connect(content, (std::string("script-message-received::") + kPageLanguageHandler).c_str(),
                   G_CALLBACK(on_page_language), host);
  WebKitUserScript* language_script =
      webkit_user_script_new_for_world(kPageLanguageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kShellWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, language_script);
  webkit_user_script_unref(language_script);
  host->view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  GdkRGBA page_background{};
  gdk_rgba_parse(&page_background, kPageBackground);
  webkit_web_view_set_background_color(host->view, &page_background);
  choose_acceleration_for(host);
  g_signal_connect(host->view, "context-menu", G_CALLBACK(on_context_menu), host);
  g_signal_connect(host->window, "focus", G_CALLBACK(on_window_focus), host);
  g_signal_connect(host->view, "decide-policy", G_CALLBACK(on_decide_policy), host);
  g_signal_connect(host->view, "load-changed", G_CALLBACK(on_load_changed), host);
  // The zoom keys and Ctrl with the wheel must not zoom the page.
  g_signal_connect(host->view, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
  }), nullptr);
  gtk_container_add(GTK_CONTAINER(host->window), GTK_WIDGET(host->view));
}

// The window start that finds its data folder held by a process the session bus could not hand
// it to (a --serve, or a start without a session bus): said on standard error and in a dialog,
// in the system's language, before the process ends.
void tell_data_folder_held(WindowHost* host) {
  const DataFolderHeldTexts texts = data_folder_held_texts(message_languages(environment_variable));
  const std::string message(texts.message);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts.close).c_str(), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), kProductName);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  report(*host, "held " + message);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void on_second_instance(WindowHost* host) {
  report(*host, "activated");
  gtk_widget_show(GTK_WIDGET(host->window));
  gtk_window_deiconify(host->window);
  gtk_window_present(host->window);
}

void on_activate(GtkApplication* application, gpointer data) {
  auto* host = static_cast<WindowHost*>(data);
  if (host->window != nullptr) {
    on_second_instance(host);
    return;
  }
  // Native lists (a select's), dialogs and choosers match the page's dark look.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  create_window(host, application);
  auto running = setup_app(HeldLockNotice{[host](const std::filesystem::path&) { tell_data_folder_held(host); },
                                          kExitDataFolderHeld});
  if (!running) fail_fatally(running.error().message);
  host->running = std::move(*running);
  webkit_web_view_load_uri(host->view, (std::string(kWindowOrigin) + "/").c_str());
  gtk_widget_show_all(GTK_WIDGET(host->window));
  gtk_window_present(host->window);
}

}  // namespace

std::vector<EditingEntry> context_menu_entries(bool over_text_field, std::string_view page_language) {
  if (!over_text_field) return {};
  if (language_of_tag(page_language) == TextLanguage::chinese) {
    return {{EditingAction::cut, "剪切"}, {EditingAction::copy, "复制"}, {EditingAction::paste, "粘贴"},
            {EditingAction::select_all, "全选"}};
  }
  return {{EditingAction::cut, "Cut"}, {EditingAction::copy, "Copy"}, {EditingAction::paste, "Paste"},
          {EditingAction::select_all, "Select All"}};
}

// The first size clamped to the work area and centred in it (a remainder pixel to the right
// and below), the minimum clamped alike.
FirstWindowGeometry first_window_geometry(const WorkArea& area) {
  if (area.width <= 0 || area.height <= 0) {
    return {0, 0, kFirstWidth, kFirstHeight, kMinWidth, kMinHeight, false};
  }
  FirstWindowGeometry geometry;
  geometry.width = std::min(kFirstWidth, area.width);
  geometry.height = std::min(kFirstHeight, area.height);
  geometry.min_width = std::min(kMinWidth, area.width);
  geometry.min_height = std::min(kMinHeight, area.height);
  geometry.x = area.x + (area.width - geometry.width) / 2;
  geometry.y = area.y + (area.height - geometry.height) / 2;
  geometry.maximize = geometry.width < kFirstWidth || geometry.height < kFirstHeight;
  return geometry;
}

int run_window_host(const ApplicationContext& context) {
  auto* host = new WindowHost();  // lives until the process ends
  host->context = &context;
  if (const char* path = std::getenv("KESTRUM_SMOKE_REPORT")) host->smoke_report = path;
  host->keep_webkit_acceleration = std::getenv("KESTRUM_KEEP_WEBKIT_ACCELERATION") != nullptr;

  // Without a session bus there is no uniqueness to ask for; the instance lock still stops a
  // second process.
  GError* bus_error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error);
  GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
  if (bus == nullptr) {
    g_clear_error(&bus_error);
    flags = G_APPLICATION_NON_UNIQUE;
  } else {
    g_object_unref(bus);
  }
  GtkApplication* application = gtk_application_new(kApplicationIdentifier, flags);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), host);
  auto quit = [](gpointer data) -> gboolean {
    g_application_quit(G_APPLICATION(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, quit, application);
  g_unix_signal_add(SIGTERM, quit, application);
  // The program reads no command-line arguments of its own here.
  char* argv[] = {const_cast<char*>("kestrum-studio"), nullptr};
  int status = g_application_run(G_APPLICATION(application), 1, argv);
  if (status != 0) fail_fatally("the window application ended with status " + std::to_string(status));
  return 0;
}

}  // namespace kestrum::shell
