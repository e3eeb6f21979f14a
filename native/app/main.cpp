// Module app: process start-up, the application context, the setup step and tray, the command table.
//
// Process entry: refuses a second copy, records its own id, builds the application context on a start-up
// thread with an 8 MiB stack and runs the application until it exits. The command line is not read.
#include <pthread.h>

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/command_table.h"
#include "app/context.h"
#include "app/setup.h"
#include "bundle/page_bundle.h"
#include "platform/instance.h"
#include "platform/notice.h"

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// How long a later launch waits for the running copy to answer the hand-over.
constexpr int kHandOverMs = 3000;
constexpr const char* kRunningNotice = "霁翎楼图创已在运行中";
constexpr const char* kNoAnswerNotice = "霁翎楼图创已在运行中，但没有响应。请结束该程序后再启动。";

struct ContextJob {
  const bundle::PageBundle* pages = nullptr;
  std::optional<app::AppContext> context;
  std::string failure;
};

void* build_context(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context = app::build_app_context(*job->pages);
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

int main() {
  // 1-2. The PID file: another running copy of this program ends this start. It is asked to show its
  //      window (the single-instance hand-over over the session bus); a copy that does not answer within a
  //      few seconds is reported, and this start still ends.
  const auto pid_file = platform::pid_file_path();
  if (platform::another_copy_runs(pid_file, platform::system_process_query())) {
    const auto handed = platform::hand_over_to_running_copy(app::kIdentifier, kHandOverMs);
    platform::show_notice(handed == platform::HandOver::NoAnswer ? kNoAnswerNotice : kRunningNotice);
    return 0;
  }
  // 3. Record this copy (failures ignored).
  platform::record_own_id(pid_file);
  // A copy the PID file missed is handed over the same way, with the same limit on waiting.
  switch (platform::hand_over_to_running_copy(app::kIdentifier, kHandOverMs)) {
    case platform::HandOver::Answered:
      return 0;
    case platform::HandOver::NoAnswer:
      platform::show_notice(kNoAnswerNotice);
      return 0;
    case platform::HandOver::NoRunningCopy:
      break;
  }

  // 4. The application: single instance, shell and dialog facilities, setup step, command handler and the
  //    threads it runs on.
  app::HostState host;
  const ipc::CommandTable table = app::build_command_table();
  shell::AppBuilder builder;
  builder.single_instance(app::on_second_instance)
      .shell_facility()
      .dialog_facility()
      .setup([&host](shell::App& a, std::string& error) { return app::setup_app(a, host, error); })
      .command_handler([&](shell::App& a, shell::Window& caller, const shell::Invoke& call) {
        return app::dispatch_command(table, host, a, caller, call);
      })
      .command_threads(app::kCommandThreads, app::runs_on_main_loop);

  // 5. The context, built on its own thread with an 8 MiB stack.
  ContextJob job;
  job.pages = &bundle::embedded_page_bundle();
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
      pthread_create(&thread, &attr, build_context, &job) != 0) {
    std::cerr << "[startup] unable to create thread with 8MiB stack\n";
    return 101;
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::cerr << "[startup] failed to create the generated application context: " << job.failure << "\n";
    return 101;
  }

  // 6. Run until the application exits.
  std::string error;
  const int code = builder.run(std::move(job.context->shell), error);
  if (code < 0) {
    std::cerr << "[startup] failed to run the application: " << error << "\n";
    return 101;
  }
  return code;
}
