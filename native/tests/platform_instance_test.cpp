// The PID-file test against a second copy: reading the recorded id, the process query through /proc, and
// the decision with a replaceable query.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(RecordedId, ParsesTrimmedDecimalIds) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {"4242", 4242u},
      {"  4242 \r\n", 4242u},
      {"+4242", 4242u},
      {"\t+4242\n", 4242u},
      {"\xe3\x80\x80"
       "4242\xc2\xa0",
       4242u},  // ideographic space and no-break space are white space
      {"0", 0u},
      {"004242", 4242u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   \n", std::nullopt},
      {"+", std::nullopt},
      {"++4242", std::nullopt},
      {"-4242", std::nullopt},
      {"-0", std::nullopt},
      {"abc", std::nullopt},
      {"4242abc", std::nullopt},
      {"42 42", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::parse_recorded_id(c.text), c.id) << "[" << c.text << "]";
}

// Answers from a fixed set of running copies and records what it was asked.
class FakeQuery : public platform::ProcessQuery {
 public:
  std::vector<std::uint32_t> copies;
  std::vector<std::uint32_t> asked;
  bool is_running_copy(std::uint32_t pid) override {
    asked.push_back(pid);
    return std::find(copies.begin(), copies.end(), pid) != copies.end();
  }
};

class InstanceTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir{"运行目录"};
  fs::path pid_file = dir.path() / "ambermoor-tower.pid";
  FakeQuery query;

  void write(const std::string& text) { std::ofstream(pid_file, std::ios::binary) << text; }
};

TEST_F(InstanceTest, RefusesOnlyWhileTheRecordedIdIsARunningCopy) {
  query.copies = {4242};
  write(" 4242\n");
  EXPECT_TRUE(platform::another_copy_runs(pid_file, query));
  write("4243");
  EXPECT_FALSE(platform::another_copy_runs(pid_file, query));
  EXPECT_EQ(query.asked, (std::vector<std::uint32_t>{4242, 4243}));
}

TEST_F(InstanceTest, AnyFailureOnTheWayLetsTheStartProceed) {
  query.copies = {4242};
  EXPECT_FALSE(platform::another_copy_runs(pid_file, query));  // no file
  write(
      "\xff\xfe"
      "4242");  // not UTF-8
  EXPECT_FALSE(platform::another_copy_runs(pid_file, query));
  write("4242abc");
  EXPECT_FALSE(platform::another_copy_runs(pid_file, query));
  write(std::to_string(::getpid()));  // this process is never another copy
  query.copies.push_back(static_cast<std::uint32_t>(::getpid()));
  EXPECT_FALSE(platform::another_copy_runs(pid_file, query));
  EXPECT_TRUE(query.asked.empty());
}

TEST_F(InstanceTest, RecordsTheOwnIdAsBareDigits) {
  write("99999999 and more text");
  platform::record_own_id(pid_file);
  std::ifstream in(pid_file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::to_string(::getpid()));
}

// A child that runs until it is killed; `exec_sleep` makes it another program.
pid_t start_child(bool exec_sleep) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (exec_sleep) ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::pause();
    ::_exit(0);
  }
  return pid;
}

// Waits (up to 10 s) until the child's program is no longer this one: the exec has happened.
void wait_for_exec(pid_t pid) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto exe = "/proc/" + std::to_string(pid) + "/exe";
  for (int i = 0; i < 1000; ++i) {
    const auto now = std::filesystem::read_symlink(exe, ec);
    if (!ec && now != self) return;
    ::usleep(10 * 1000);
  }
}

void end_child(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(SystemProcessQuery, ConfirmsThatTheProcessIsThisProgram) {
  platform::ProcessQuery& q = platform::system_process_query();
  const pid_t copy = start_child(false);
  const pid_t other = start_child(true);
  ASSERT_GT(copy, 0);
  ASSERT_GT(other, 0);
  wait_for_exec(other);
  EXPECT_TRUE(q.is_running_copy(static_cast<std::uint32_t>(copy)));
  // An id now held by an unrelated program does not refuse the start.
  EXPECT_FALSE(q.is_running_copy(static_cast<std::uint32_t>(other)));
  end_child(copy);
  end_child(other);
  EXPECT_FALSE(q.is_running_copy(static_cast<std::uint32_t>(copy)));
  EXPECT_FALSE(q.is_running_copy(4294967295u));
}

}  // namespace
