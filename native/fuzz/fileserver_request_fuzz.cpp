// Fuzz harness: the file server's request handling, as one connection's received bytes. Heads are read and
// answered one after another over a sandbox folder of served files, a text file and links planted to it;
// an answer that opens the text file, or a 200 for another host, aborts. Keyed calls are taken with a known
// key: a call taken without that key, from another origin or host, or with a body over the limit aborts.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fileserver/http_request.h"

namespace fs = std::filesystem;

namespace {

// The corpus names files of this folder.
const fs::path kSandbox = "/tmp/ambermoor-fileserver-fuzz";
ino_t secret_inode = 0;
constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr std::size_t kMaxCallBody = 4096;

bool well_formed(const fileserver::Answer& a) {
  return a.head.rfind("HTTP/1.1 ", 0) == 0 && a.head.size() >= 4 &&
         a.head.compare(a.head.size() - 4, 4, "\r\n\r\n") == 0;
}

std::string lower_host(const fileserver::RequestHead& head) {
  std::string host = head.host && !head.host_repeated ? std::string(*head.host) : std::string();
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

void make_sandbox() {
  std::error_code ec;
  fs::remove_all(kSandbox, ec);
  fs::create_directories(kSandbox / "图" / "folder.png");
  write_file(kSandbox / "图" / "a.png", "\x89PNG\r\n\x1a\n");
  write_file(kSandbox / "图" / "b.mp4", "mp4");
  write_file(kSandbox / "图" / "empty.jpg", "");
  write_file(kSandbox / "secret.txt", "secret");
  fs::create_symlink(kSandbox / "secret.txt", kSandbox / "图" / "link.png");
  fs::create_symlink("link.png", kSandbox / "图" / "chain.webp");
  fs::create_symlink("a.png", kSandbox / "图" / "good-link.gif");
  struct stat st {};
  if (::stat((kSandbox / "secret.txt").c_str(), &st) != 0) std::abort();
  secret_inode = st.st_ino;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (make_sandbox(), true);
  (void)ready;
  const fileserver::AnswerSettings settings{"ambermoor://localhost", 47531, 5};
  const fileserver::CallRules rules{kKey, kMaxCallBody};
  constexpr std::size_t kMaxHead = 32 * 1024;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int round = 0; round < 64 && !input.empty(); ++round) {
    fileserver::RequestHead head;
    const auto status = fileserver::parse_request_head(input, kMaxHead, head);
    if (status == fileserver::HeadStatus::Incomplete) {
      if (fileserver::find_head_end(input) != std::string_view::npos) std::abort();
      break;
    }
    if (status != fileserver::HeadStatus::Complete) {
      const auto refused = fileserver::refusal(settings);
      if (refused.file >= 0 || !refused.close) std::abort();
      break;
    }
    if (head.length == 0 || head.length > input.size() || head.length > kMaxHead) std::abort();
    const auto verdict = fileserver::judge_call(head, settings, rules);
    if (verdict == fileserver::CallVerdict::Call || verdict == fileserver::CallVerdict::Preflight) {
      const std::string host = lower_host(head);
      if (host != "127.0.0.1:47531" && host != "localhost:47531") std::abort();
      if (!head.origin || *head.origin != settings.interface_origin) std::abort();
    }
    if (verdict == fileserver::CallVerdict::Call) {
      if (head.method != "POST" || !head.call_key || *head.call_key != kKey) std::abort();
      if (head.chunked || head.content_length > kMaxCallBody) std::abort();
      const auto reply = fileserver::call_reply_head(head, settings, 200, "application/octet-stream", 3);
      if (!well_formed(reply) || reply.file >= 0) std::abort();
      // The body follows the head; the next request follows the body.
      input.remove_prefix(head.length);
      if (input.size() < head.content_length) break;
      input.remove_prefix(static_cast<std::size_t>(head.content_length));
      if (reply.close) break;
      continue;
    }
    const auto answer = verdict == fileserver::CallVerdict::Preflight
                            ? fileserver::preflight_answer(head, settings)
                        : verdict == fileserver::CallVerdict::Refused || head.has_body
                            ? fileserver::refusal(settings)
                            : fileserver::answer_request(head, settings);
    if (!well_formed(answer)) std::abort();
    if (verdict == fileserver::CallVerdict::Preflight && answer.file >= 0) std::abort();
    if (answer.status == 200) {
      const std::string host = lower_host(head);
      if (host != "127.0.0.1:47531" && host != "localhost:47531") std::abort();
    }
    if (answer.file >= 0) {
      struct stat st {};
      if (::fstat(answer.file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino == secret_inode) std::abort();
      if (answer.file_size != static_cast<std::uint64_t>(st.st_size)) std::abort();
      ::close(answer.file);
    }
    if (answer.close) break;
    input.remove_prefix(head.length);
  }
  return 0;
}
