// The scripts the host adds to its own pages, before any page script runs.
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/framework.h"
#include "shell/routing.h"

namespace shell {

namespace {

// The calling interface. Calls are POSTs to the IPC path of the page origin: the body is the JSON argument
// object (or raw bytes), the reply's content type tells a JSON value from raw bytes, a status other than 200
// carries the error value. Every call carries the run's call key, which stays in this closure: the script
// runs only in the top frame of the program's own pages, so no other frame learns it. When the host offers
// this window its loopback call endpoint, calls with byte arguments, and those the caller marks as
// answering bytes, go there instead (with the endpoint's own key and the command in a header): the same
// command, the same reply.
constexpr const char* kIpcScript = R"JS(
(function () {
  if (window.__AMBERMOOR_IPC__) return;
  var IPC = 'ambermoor://localhost/__ambermoor_ipc__/';
  var KEY = '@CALL_KEY@';
  var ROAD = '@ROAD_URL@';
  var ROAD_KEY = '@ROAD_KEY@';
  var callbacks = new Map();
  var nextCallback = 1;
  function transformCallback(cb, once) {
    var id = nextCallback++;
    callbacks.set(id, { cb: cb, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function isBytes(v) { return v instanceof ArrayBuffer || ArrayBuffer.isView(v); }
  // The first byte member of a plain argument object, up to three levels down: its JSON pointer.
  function bytesAt(v, depth) {
    if (depth > 3 || v === null || typeof v !== 'object' || Array.isArray(v)) return null;
    for (var k of Object.keys(v)) {
      var p = '/' + k.replace(/~/g, '~0').replace(/\//g, '~1');
      if (isBytes(v[k])) return { path: p, keys: [k] };
      var inner = bytesAt(v[k], depth + 1);
      if (inner) return { path: p + inner.path, keys: [k].concat(inner.keys) };
    }
    return null;
  }
  // A copy of the argument object with that member set to null (the bytes travel as the body).
  function withoutBytes(v, keys) {
    var copy = Object.assign({}, v);
    copy[keys[0]] = keys.length === 1 ? null : withoutBytes(v[keys[0]], keys.slice(1));
    return copy;
  }
  function invoke(cmd, args, options) {
    var headers = {};
    var body;
    var found = isBytes(args) ? null : bytesAt(args, 0);
    if (isBytes(args)) {
      body = args;
    } else if (found) {
      // Bytes inside named arguments travel raw too; the rest goes as JSON in a header.
      var keys = found.keys;
      var bytes = keys.reduce(function (o, k) { return o[k]; }, args);
      body = bytes;
      headers['@ARGS_HEADER@'] = encodeURIComponent(JSON.stringify(withoutBytes(args, keys)));
      headers['@BYTES_AT_HEADER@'] = encodeURIComponent(found.path);
    } else {
      body = JSON.stringify(args === undefined ? {} : args);
    }
    headers['Content-Type'] = typeof body === 'string' ? 'application/json' : 'application/octet-stream';
    var byRoad = ROAD !== '' && (typeof body !== 'string' || !!(options && options.bytesReply));
    var request;
    if (byRoad) {
      headers['@KEY_HEADER@'] = ROAD_KEY;
      headers['@COMMAND_HEADER@'] = encodeURIComponent(cmd);
      request = fetch(ROAD, {
        method: 'POST',
        headers: headers,
        body: body,
        credentials: 'omit',
        cache: 'no-store',
      });
    } else {
      headers['@KEY_HEADER@'] = KEY;
      request = fetch(IPC + encodeURIComponent(cmd), { method: 'POST', headers: headers, body: body });
    }
    return request.then(function (r) {
      var type = r.headers.get('Content-Type') || '';
      if (r.ok && type.indexOf('application/octet-stream') === 0) {
        return r.arrayBuffer().then(function (b) { return new Uint8Array(b); });
      }
      return r.text().then(function (text) {
        var value = text ? JSON.parse(text) : null;
        if (!r.ok) throw value === null ? 'host call failed: HTTP ' + r.status : value;
        return value;
      });
    });
  }
  function convertFileSrc(path, protocol) {
    return (protocol || 'asset') + '://localhost/' + encodeURIComponent(path);
  }
  Object.defineProperty(window, '__AMBERMOOR_IPC_RUN__', {
    value: function (id, payload) {
      var entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.cb(payload);
    },
  });
  Object.defineProperty(window, '__AMBERMOOR_IPC__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      convertFileSrc: convertFileSrc,
    }),
    enumerable: true,
  });
})();
)JS";

// The dialog facility: alert is sent without waiting, confirm answers asynchronously.
constexpr const char* kDialogScript = R"JS(
(function () {
  var ipc = window.__AMBERMOOR_IPC__;
  window.alert = function (message) {
    ipc.invoke('plugin:dialog|message', { message: String(message) }).catch(function () {});
  };
  window.confirm = function (message) {
    return ipc.invoke('plugin:dialog|confirm', { message: String(message) });
  };
})();
)JS";

// The shell facility: a click on a _blank link to an http, https, mailto or tel address opens it with the
// system's handler instead.
constexpr const char* kShellScript = R"JS(
(function () {
  var ipc = window.__AMBERMOOR_IPC__;
  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || !e.target || !e.target.closest) return;
    var a = e.target.closest('a');
    if (!a || a.target !== '_blank' || !a.href) return;
    if (!/^(https?:\/\/|mailto:|tel:)/i.test(a.href)) return;
    e.preventDefault();
    ipc.invoke('plugin:shell|open', { path: a.href }).catch(function () {});
  });
})();
)JS";

}  // namespace

namespace {

void put(std::string& s, std::string_view mark, std::string_view text) {
  for (auto at = s.find(mark); at != std::string::npos; at = s.find(mark, at + text.size()))
    s.replace(at, mark.size(), text);
}

bool is_hex_key(const std::string& key) {
  return !key.empty() && key.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// An endpoint goes into a script literal too: an http address on loopback with a plain path.
bool is_plain_endpoint(const std::string& url) {
  if (!url.starts_with("http://127.0.0.1:")) return false;
  return url.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:/._-") ==
         std::string::npos;
}

}  // namespace

std::string page_script(bool shell_facility, bool dialog_facility, const std::string& call_key,
                        const std::string& endpoint, const std::string& endpoint_key) {
  // The keys go into script literals: only hexadecimal digits may.
  if (!is_hex_key(call_key)) throw std::invalid_argument("the call key must be hexadecimal digits");
  if (!endpoint.empty() && (!is_plain_endpoint(endpoint) || !is_hex_key(endpoint_key)))
    throw std::invalid_argument("the call endpoint must be a loopback address with a hexadecimal key");
  std::string s = kIpcScript;
  s.replace(s.find("@CALL_KEY@"), 10, call_key);
  s.replace(s.find("@ROAD_URL@"), 10, endpoint);
  s.replace(s.find("@ROAD_KEY@"), 10, endpoint.empty() ? std::string() : endpoint_key);
  put(s, "@KEY_HEADER@", kCallKeyHeader);
  put(s, "@COMMAND_HEADER@", kCallCommandHeader);
  s.replace(s.find("@ARGS_HEADER@"), 13, kCallArgsHeader);
  s.replace(s.find("@BYTES_AT_HEADER@"), 17, kCallBytesAtHeader);
  if (dialog_facility) s += kDialogScript;
  if (shell_facility) s += kShellScript;
  return s;
}

}  // namespace shell
