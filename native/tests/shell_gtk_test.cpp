// The shell's real window and web view (under the virtual display the tests run in): a stub page calls the
// host through the injected interface, and the window's close request goes to the page's listener.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "shell/folder_picker.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

// The stub page: runs a series of calls, reports them with "ready", and answers the close request.
constexpr const char* kPage =
    R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>stub</title></head>
<body><script>
const ipc = window.__AMBERMOOR_IPC__;
(async () => {
  const r = { hasIpc: !!ipc, globalApi: typeof window.__TAURI__, subtle: typeof crypto.subtle };
  const settle = (p) => p.then((ok) => ({ ok: ok instanceof Uint8Array ? Array.from(ok) : ok }), (err) => ({ err }));
  if (LISTEN) {
    const h = ipc.transformCallback((e) => { ipc.invoke('seen', e); });
    await ipc.invoke('plugin:event|listen',
      { event: 'window:close-requested', target: { kind: 'WebviewWindow', label: 'main' }, handler: h });
  }
  r.echo = await settle(ipc.invoke('echo', { a: [1, '二'], b: null }));
  r.bytes = await settle(ipc.invoke('bytes'));
  r.raw = await settle(ipc.invoke('raw_in', new Uint8Array([0, 255, 7])));
  r.fails = await settle(ipc.invoke('fails'));
  r.notFound = await settle(ipc.invoke('nope'));
  r.refused = await settle(ipc.invoke('plugin:window|destroy'));
  r.title = await settle(ipc.invoke('plugin:window|title'));
  // Object replies keep their members in the order the host wrote them.
  r.orderedKeys = Object.keys(await ipc.invoke('ordered'));
  r.sizeKeys = Object.keys(await ipc.invoke('plugin:window|inner_size'));
  r.notProvided = await settle(ipc.invoke('plugin:menu|new'));
  r.confirm = await settle(Promise.resolve(window.confirm('?')));
  r.asset = ipc.convertFileSrc('/店铺/a b.png');
  // _blank links to web, mail and phone addresses go to the shell's open command; others stay closed.
  for (const href of ['https://example.com/help', 'mailto:someone@example.com', 'file:///etc/passwd']) {
    const a = document.createElement('a');
    a.href = href;
    a.target = '_blank';
    document.body.appendChild(a);
    a.click();
  }
  await new Promise((res) => setTimeout(res, 300));
  r.badOpen = await settle(ipc.invoke('plugin:shell|open', { path: 'file:///etc/passwd' }));
  r.goodOpen = await settle(ipc.invoke('plugin:shell|open', { path: 'tel:10086' }));
  r.nullOpen = await settle(ipc.invoke('plugin:shell|open', { path: null }));
  // Bodies over the configured bound and JSON nested too deeply are refused unrun; the host stays up.
  r.tooLarge = await settle(ipc.invoke('echo', new Uint8Array(1024 * 1024 + 1)));
  r.atLimit = await settle(ipc.invoke('raw_size', new Uint8Array(1024 * 1024)));
  const stringify = JSON.stringify;
  JSON.stringify = () => '{"x":' + '['.repeat(300000) + ']'.repeat(300000) + '}';
  const deep = ipc.invoke('echo', {});
  JSON.stringify = stringify;
  r.tooDeep = await settle(deep);
  r.href = location.href;
  await ipc.invoke('ready', r);
})();
</script></body></html>)HTML";

// What one run leaves behind. The command handler fills ready, seen, order and ready_while_busy,
// open_uri fills opened, and code is the return of run(). ready and seen stay null when their
// command never arrives, so the tests check them before reading members.
struct StubRun {
  json ready;
  json seen;
  std::vector<std::string> order;
  std::vector<std::string> opened;
  int code = -1;
  bool ready_while_busy = false;
};

// Stands in for a page that animates without pause: a source always ready at the redraw priority, until the
// page has reported (a loaded machine can take long to start the web view), for at most 90 s.
std::atomic<bool> loop_busy{false};
// Set by the "ready" command and polled by the idle source, which ends itself once it sees true.
std::atomic<bool> page_reported{false};

// Attaches the busy source and returns its id. The id is valid while loop_busy is true: once the
// source has removed itself, the caller must not pass the id to g_source_remove.
guint keep_loop_busy() {
  loop_busy = true;
  // Earlier tests in this process leave the flag true, and the source would then end at its first
  // turn.
  page_reported = false;
  // The monotonic clock counts microseconds, so 90 s is 90,000,000 added to the present time.
  const gint64 until = g_get_monotonic_time() + 90 * G_USEC_PER_SEC;
  // G_PRIORITY_HIGH_IDLE is 100, which puts this source at 120, and lower numbers run first. Work
  // queued at the default idle priority, 200, gets no turn while this source is ready. The
  // deadline lives on the heap because it outlasts this function; the destroy callback frees it
  // whichever way the source ends.
  return g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 20,  // GDK's redraw priority
      [](gpointer end) -> gboolean {
        g_usleep(2000);  // a frame's work
        if (!page_reported && g_get_monotonic_time() < *static_cast<gint64*>(end)) return G_SOURCE_CONTINUE;
        // Cleared before the removal, so that the test never sees true for a source that ended
        // itself.
        loop_busy = false;
        return G_SOURCE_REMOVE;
      },
      new gint64(until), [](gpointer end) { delete static_cast<gint64*>(end); });
}

// Runs the application once on the stub page and returns its record. The lambdas below hold
// references to run and page, which works because builder.run returns after the application has
// ended. With listen true the page's listener ends the run with code 7; with false, closing the
// window ends it with 0.
StubRun run_stub_app(bool listen) {
  testing_support::TempDir profile("配置");
  StubRun run;
  std::string page = kPage;
  // Turns the page's "if (LISTEN)" into "if (true)" or "if (false)"; 6 is the length of the
  // placeholder.
  page.replace(page.find("LISTEN"), 6, listen ? "true" : "false");

  shell::AppConfig cfg;
  cfg.product_name = "KESTRO";
  cfg.version = "0.1.0";
  cfg.identifier = "com.ambermoor.shelltest";
  cfg.profile_dir = profile.str();
  cfg.windows.push_back({"main", "index.html", "shell test", 640, 480, 320, 240});
  // The page sends 1,048,577 bytes to be refused and exactly 1,048,576 to be accepted, so this
  // number and the script must change together.
  cfg.max_call_body_bytes = 1024 * 1024;
  // plugin:window|destroy and plugin:dialog|confirm are left out so that the page gets the refusal
  // for them. plugin:menu|new is granted and therefore gets as far as the "not provided by this
  // host" reply.
  for (const char* cmd : {"plugin:window|title", "plugin:window|inner_size", "plugin:menu|new",
                          "plugin:event|listen", "plugin:shell|open"}) {
    cfg.allowed_commands[cmd] = {shell::CommandGrant{{"main"}, {}, shell::ExecutionContext::Local}};
  }
  // Records the address instead of starting a program. Returning true makes the page's tel:10086
  // call succeed with null.
  cfg.open_uri = [&run](const std::string& uri, std::string&) {
    run.opened.push_back(uri);
    return true;
  };
  cfg.pages = [&page](const std::string& path) -> std::optional<shell::PageFile> {
    if (path != "/index.html") return std::nullopt;
    return shell::PageFile{shell::Bytes(page.begin(), page.end()), "text/html"};
  };

  shell::AppBuilder builder;
  builder.shell_facility().dialog_facility().command_handler(
      [&](shell::App& app, shell::Window& caller, const shell::Invoke& call) -> std::optional<shell::Answer> {
        // Recorded before the command is looked at, so an entry proves that a call reached the
        // handler, even one it then declines.
        run.order.push_back(call.command);
        if (call.command == "echo") return shell::Answer::ok(call.args);
        if (call.command == "bytes") return shell::Answer::raw({1, 2, 250});
        // ordered_json keeps insertion order. A plain json object sorts its keys and would send
        // age before zone, hiding a reordering on the way to the page.
        if (call.command == "ordered")
          return shell::Answer::ok(nlohmann::ordered_json{{"zone", "z"}, {"age", 1}});
        if (call.command == "raw_in") {
          json list = json::array();
          for (auto b : call.raw_body.value_or(shell::Bytes{})) list.push_back(b);
          return shell::Answer::ok(list);
        }
        if (call.command == "raw_size") return shell::Answer::ok(call.raw_body ? call.raw_body->size() : 0);
        if (call.command == "fails") return shell::Answer::fail("写入文件失败: 磁盘已满");
        if (call.command == "ready") {
          run.ready = call.args;
          // Read before page_reported is set: that flag lets the idle source finish and clear
          // loop_busy, which would spoil the sample.
          run.ready_while_busy = loop_busy;
          page_reported = true;
          // Last step of the page's script: the results are stored by now, and how the close
          // request is handled decides how the run ends.
          caller.request_close();
          return shell::Answer::ok();
        }
        if (call.command == "seen") {
          run.seen = call.args;
          // 7 differs from both the 0 of a plain close and the initial -1, so the exit code shows
          // which path ended the run.
          app.exit(7);
          return shell::Answer::ok();
        }
        return std::nullopt;
      });
  std::string error;
  // A negative code is treated as a failed run, with its reason in error. The check below is an
  // EXPECT because gtest's ASSERT macros need a function returning void.
  run.code = builder.run(cfg, error);
  EXPECT_GE(run.code, 0) << error;
  return run;
}

class ShellApp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
    // A hung web view must not hang the suite.
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::seconds(120));
      std::cerr << "shell_app_test: timed out\n";
      // The 120 s count once for the whole process, not per test, and exceed the 90 s limit of the
      // busy source. _Exit skips destructors and exit handlers, which could themselves wait on the
      // hung view.
      std::_Exit(3);
    }).detach();
  }
};

TEST_F(ShellApp, PageCallsTheHostAndOffersTheCloseRequestToItsListener) {
  StubRun run = run_stub_app(true);
  const json& r = run.ready;
  // Must stop the test here: looking up a key in a const null json throws.
  ASSERT_TRUE(r.is_object()) << "the page never reported";
  EXPECT_EQ(r["hasIpc"], true);
  EXPECT_EQ(r["globalApi"], "undefined");
  EXPECT_EQ(r["subtle"], "object");
  EXPECT_EQ(r["echo"], (json{{"ok", {{"a", {1, "二"}}, {"b", nullptr}}}}));
  EXPECT_EQ(r["bytes"], (json{{"ok", {1, 2, 250}}}));
  EXPECT_EQ(r["raw"], (json{{"ok", {0, 255, 7}}}));
  EXPECT_EQ(r["fails"], (json{{"err", "写入文件失败: 磁盘已满"}}));
  EXPECT_EQ(r["notFound"], (json{{"err", "Command nope not found"}}));
  EXPECT_EQ(r["refused"], (json{{"err", "Command plugin:window|destroy not allowed by ACL"}}));
  EXPECT_EQ(r["title"], (json{{"ok", "shell test"}}));
  // Two plain strings in braces make a JSON array; an object would need each element to be a key
  // and value pair.
  EXPECT_EQ(r["orderedKeys"], (json{"zone", "age"}));
  // Sorted keys would give height first, so this also shows that the host's order is kept.
  EXPECT_EQ(r["sizeKeys"], (json{"width", "height"}));
  EXPECT_EQ(r["notProvided"], (json{{"err", "Command plugin:menu|new is not provided by this host"}}));
  EXPECT_EQ(r["confirm"], (json{{"err", "Command plugin:dialog|confirm not allowed by ACL"}}));
  // Every UTF-8 byte outside the unreserved set is escaped: "/" becomes %2F, "店" becomes %E5%BA%97
  // and the space %20, while the dot stays.
  EXPECT_EQ(r["asset"], "asset://localhost/%2F%E5%BA%97%E9%93%BA%2Fa%20b.png");
  EXPECT_EQ(r["badOpen"], (json{{"err", "the address file:///etc/passwd may not be opened"}}));
  EXPECT_EQ(r["goodOpen"], (json{{"ok", nullptr}}));
  // A value of the wrong type fails the call; the host stays up.
  EXPECT_TRUE(r["nullOpen"].contains("err")) << r["nullOpen"];
  EXPECT_EQ(r["tooLarge"], (json{{"err", "调用数据过大: 超过 1 MiB 的上限"}}));
  EXPECT_EQ(r["atLimit"], (json{{"ok", 1024 * 1024}}));
  EXPECT_EQ(r["tooDeep"], (json{{"err", "调用数据嵌套过深: 超过 256 层的上限"}}));
  // The page calls echo three times: once normally, once too large, once too deep. One entry means
  // the last two were stopped before the handler.
  EXPECT_EQ(std::count(run.order.begin(), run.order.end(), "echo"), 1)
      << "a refused body reached the handler";
  EXPECT_EQ(r["href"], "ambermoor://localhost/index.html");
  // Two link clicks, then the explicit tel: call. The file: address was tried both ways and left
  // no entry.
  EXPECT_EQ(run.opened, (std::vector<std::string>{"https://example.com/help", "mailto:someone@example.com",
                                                  "tel:10086"}));
  // The close request reached the page's listener, which ended the application with its own code.
  EXPECT_EQ(run.seen["event"], "window:close-requested");
  EXPECT_EQ(run.code, 7);
}

TEST_F(ShellApp, WithoutAListenerClosingTheWindowQuits) {
  StubRun run = run_stub_app(false);
  ASSERT_TRUE(run.ready.is_object()) << "the page never reported";
  EXPECT_TRUE(run.seen.is_null());
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.order.back(), "ready");
}

TEST_F(ShellApp, CallsAreAnsweredWhileThePageKeepsTheLoopRedrawing) {
  const guint busy = keep_loop_busy();
  StubRun run = run_stub_app(false);
  // If the application ended before the source had another turn, the source is still attached and
  // must go; removing it also frees its deadline.
  if (loop_busy) g_source_remove(busy);
  ASSERT_TRUE(run.ready.is_object()) << "the page never reported";
  EXPECT_TRUE(run.ready_while_busy) << "the calls waited for the redraws to end";
  EXPECT_EQ(run.ready["echo"], (json{{"ok", {{"a", {1, "二"}}, {"b", nullptr}}}}));
  EXPECT_EQ(run.code, 0);
}

// Stays outside the ShellApp fixture, so it needs no display: the environment variable supplies
// the dialog's answer.
TEST(PickFolder, DialogTestSwitch) {
  ::setenv("AMBERMOOR_TEST_PICK_FOLDER", "/srv/店铺", 1);
  EXPECT_EQ(shell::pick_folder_dialog("选择项目根目录"), std::optional<std::string>("/srv/店铺"));
  ::setenv("AMBERMOOR_TEST_PICK_FOLDER", "", 1);
  EXPECT_EQ(shell::pick_folder_dialog("选择项目根目录"), std::nullopt);
  ::unsetenv("AMBERMOOR_TEST_PICK_FOLDER");
}

}  // namespace
