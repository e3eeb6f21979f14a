// The backend's schemes: the program's own pages and its page-to-host calls on the page scheme, local files
// on the asset scheme. A call is checked and decoded here (routing.h decides), then run from the loop or
// on a worker thread, and its reply finished from the loop.
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "shell/gtk/gtk_shell.h"

namespace shell::gtk {

namespace {

// Answers a scheme request with a status, content type, body and optional extra headers.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Bytes& body,
            const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace the response's own, so they carry the content type too.
  soup_message_headers_append(h, "Content-Type", content_type.c_str());
  soup_message_headers_append(h, "Cache-Control", "no-store");
  for (const auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
  finish(request, status, "text/plain; charset=utf-8", Bytes(text.begin(), text.end()));
}

// Reads the request body into `out`, at most `limit` bytes; false (and nothing kept) when it is longer.
bool read_body(WebKitURISchemeRequest* request, std::size_t limit, Bytes& out) {
  out.clear();
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  if (in == nullptr) return true;
  std::uint8_t buf[65536];
  bool within = true;
  for (;;) {
    gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) break;
    if (out.size() + std::size_t(n) > limit) {
      within = false;
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  g_object_unref(in);
  if (!within) Bytes().swap(out);
  return within;
}

void finish_reply(WebKitURISchemeRequest* request, const EncodedReply& r) {
  finish(request, r.status, r.content_type, r.body);
}

void finish_error(WebKitURISchemeRequest* request, int status, const std::string& text) {
  finish_reply(request, encode_failure(status, text));
}

// Answers a call: raw bytes or a JSON value with 200, an error value with 400.
void finish_answer(WebKitURISchemeRequest* request, Answer a) {
  finish_reply(request, encode_answer(std::move(a)));
}

// Runs a command; an exception (an argument of an unexpected type) fails this call only, it must not end
// the program.
template <typename F>
Answer guarded(const std::string& command, F&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    return Answer::fail("command " + command + " failed: " + e.what());
  }
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request);
  if (h == nullptr) return "";
  const char* v = soup_message_headers_get_one(h, name);
  return v != nullptr ? v : "";
}

std::string content_type_of(const std::string& path) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  gchar* mime = type != nullptr ? g_content_type_get_mime_type(type) : nullptr;
  std::string out = mime != nullptr ? mime : "application/octet-stream";
  g_free(mime);
  g_free(type);
  return out;
}
}  // namespace

void GtkShellApp::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  const char* p = webkit_uri_scheme_request_get_path(request);
  const std::string path = p != nullptr && *p != '\0' ? p : "/";
  if (path.rfind(kIpcPath, 0) == 0) {
    app->handle_ipc(request);
    return;
  }
  std::optional<PageFile> file = app->config_.pages ? app->config_.pages(path) : std::nullopt;
  if (!file) {
    finish_text(request, 404, "");
    return;
  }
  finish(request, 200, file->content_type, file->body);
}

void GtkShellApp::on_asset_request(WebKitURISchemeRequest* request, gpointer) {
  // asset://localhost/<URL-encoded absolute path>: any local file the page names.
  const char* p = webkit_uri_scheme_request_get_path(request);
  std::string encoded = p != nullptr ? p : "";
  if (!encoded.empty() && encoded.front() == '/') encoded.erase(0, 1);
  gchar* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
  const std::string path = decoded != nullptr ? decoded : "";
  g_free(decoded);
  const std::vector<std::pair<std::string, std::string>> cors{{"Access-Control-Allow-Origin", kPageOrigin}};
  std::error_code ec;
  if (path.empty() || path.front() != '/' || !std::filesystem::is_regular_file(path, ec)) {
    finish(request, 404, "text/plain", {}, cors);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const auto size = std::filesystem::file_size(path, ec);
  Bytes body(ec ? 0 : size);
  if (!in || !in.read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size()))) {
    finish(request, 404, "text/plain", {}, cors);
    return;
  }
  finish(request, 200, content_type_of(path), body, cors);
}

struct GtkShellApp::PendingCall {
  GtkShellApp* app;
  WebKitURISchemeRequest* request;  // held until the reply is finished
  WebKitWebView* view;
  Invoke call;
};

void GtkShellApp::handle_ipc(WebKitURISchemeRequest* request) {
  gchar* name =
      g_uri_unescape_string(webkit_uri_scheme_request_get_path(request) + std::strlen(kIpcPath), nullptr);
  Invoke call;
  call.command = name != nullptr ? name : "";
  g_free(name);
  // Only a POST from the top frame of the program's own page, with this run's key, runs anything.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string origin = header(request, "Origin");
  const std::string key = header(request, kCallKeyHeader);
  const CallSender sender{method != nullptr ? method : "", shown != nullptr ? shown : "", origin, key};
  if (!is_own_top_frame_call(sender, call_key_)) {
    finish_error(request, sender.method == "POST" ? 403 : 405, refusal_text(call.command));
    return;
  }
  Bytes body;
  if (!read_body(request, config_.max_call_body_bytes, body)) {
    finish_error(request, 413, body_too_large_text(config_.max_call_body_bytes));
    return;
  }
  const bool raw = header(request, "Content-Type").rfind("application/octet-stream", 0) == 0;
  if (auto failure =
          decode_call_body(call, std::move(body), raw, config_.max_call_body_bytes,
                           header(request, kCallArgsHeader), header(request, kCallBytesAtHeader))) {
    finish_error(request, 400, *failure);
    return;
  }
  // Commands run from the loop, not inside WebKit's scheme callback: a modal dialog may run its own loop.
  auto* pending =
      new PendingCall{this, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), view, std::move(call)};
  g_idle_add_full(
      kLoopPriority,
      [](gpointer data) -> gboolean {
        std::unique_ptr<PendingCall> p(static_cast<PendingCall*>(data));
        GtkShellApp* app = p->app;
        GtkShellWindow* caller = app->window_for_view(p->view);
        if (caller != nullptr && app->runs_on_worker(*caller, p->call)) {
          app->answer_on_worker(*caller, std::move(p));
          return G_SOURCE_REMOVE;
        }
        Answer a = guarded(p->call.command, [&] {
          return caller != nullptr ? app->dispatch(*caller, p->call)
                                   : Answer::fail(refusal_text(p->call.command));
        });
        finish_answer(p->request, std::move(a));
        g_object_unref(p->request);
        return G_SOURCE_REMOVE;
      },
      pending, nullptr);
}

bool GtkShellApp::runs_on_worker(GtkShellWindow& caller, const Invoke& call) const {
  if (!workers_ || (on_main_loop_ && on_main_loop_(call.command))) return false;
  return route_call(config_.allowed_commands, call.command, Caller{caller.label(), true}).kind ==
         Route::Kind::Program;
}

void GtkShellApp::answer_on_worker(GtkShellWindow& caller, std::unique_ptr<PendingCall> pending) {
  // The window lives until the application ends, and the pool has ended (or the process with it) by then.
  std::shared_ptr<PendingCall> p(std::move(pending));
  GtkShellWindow* window = &caller;
  const bool queued = workers_->post([p, window] {
    struct Reply {
      WebKitURISchemeRequest* request;
      Answer answer;
    };
    auto* reply = new Reply{
        p->request, guarded(p->call.command, [&] { return p->app->program_command(*window, p->call); })};
    // WebKit's objects belong to the main loop: the reply is finished there.
    g_idle_add_full(
        kLoopPriority,
        [](gpointer data) -> gboolean {
          std::unique_ptr<Reply> r(static_cast<Reply*>(data));
          finish_answer(r->request, std::move(r->answer));
          g_object_unref(r->request);
          return G_SOURCE_REMOVE;
        },
        reply, nullptr);
  });
  if (!queued) g_object_unref(p->request);  // the application is ending
}

}  // namespace shell::gtk

namespace shell::gtk {

EndpointCaller GtkShellApp::offer_call_endpoint(const std::string& label, const std::string& endpoint,
                                                const std::string& key) {
  endpoints_[label] = CallEndpoint{endpoint, key};
  return [gate = endpoint_gate_, label](EndpointCall call, std::function<void(EncodedReply)> done) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    if (gate->app != nullptr) {
      gate->app->run_endpoint_call(label, std::move(call), std::move(done));
      return;
    }
    lock.unlock();
    done(encode_failure(403, refusal_text(call.command)));
  };
}

void GtkShellApp::run_endpoint_call(const std::string& label, EndpointCall call,
                                    std::function<void(EncodedReply)> done) {
  struct Pending {
    GtkShellApp* app;
    std::string label;
    EndpointCall call;
    std::function<void(EncodedReply)> done;
  };
  // Decoded and routed from the main loop, as a call by the page scheme is.
  g_idle_add_full(
      kLoopPriority,
      [](gpointer data) -> gboolean {
        std::unique_ptr<Pending> p(static_cast<Pending*>(data));
        GtkShellApp* app = p->app;
        gchar* name = g_uri_unescape_string(p->call.command.c_str(), nullptr);
        Invoke call;
        call.command = name != nullptr ? name : "";
        g_free(name);
        auto* caller = static_cast<GtkShellWindow*>(app->window(p->label));
        if (caller == nullptr) {
          p->done(encode_failure(403, refusal_text(call.command)));
          return G_SOURCE_REMOVE;
        }
        const bool raw = p->call.content_type.rfind("application/octet-stream", 0) == 0;
        if (auto failure =
                decode_call_body(call, std::move(p->call.body), raw, app->config_.max_call_body_bytes,
                                 p->call.args, p->call.bytes_at)) {
          p->done(encode_failure(400, *failure));
          return G_SOURCE_REMOVE;
        }
        if (app->runs_on_worker(*caller, call)) {
          auto shared = std::make_shared<std::pair<Invoke, std::function<void(EncodedReply)>>>(
              std::move(call), std::move(p->done));
          const bool queued = app->workers_->post([app, caller, shared] {
            Invoke& c = shared->first;
            shared->second(
                encode_answer(guarded(c.command, [&] { return app->program_command(*caller, c); })));
          });
          if (!queued) shared->second(encode_failure(403, refusal_text(shared->first.command)));
          return G_SOURCE_REMOVE;
        }
        p->done(encode_answer(guarded(call.command, [&] { return app->dispatch(*caller, call); })));
        return G_SOURCE_REMOVE;
      },
      new Pending{this, label, std::move(call), std::move(done)}, nullptr);
}

}  // namespace shell::gtk
