// Fuzz harness: the file server's request handling, as one connection's received bytes. Heads are read and
// answered one after another over a sandbox folder of served files, a text file and links planted to it;
// an answer that opens the text file, or a 200 for another host, aborts.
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
    const auto answer =
        head.has_body ? fileserver::refusal(settings) : fileserver::answer_request(head, settings);
    if (answer.head.rfind("HTTP/1.1 ", 0) != 0 || answer.head.size() < 4 ||
        answer.head.compare(answer.head.size() - 4, 4, "\r\n\r\n") != 0)
      std::abort();
    if (answer.status == 200) {
      std::string host = head.host && !head.host_repeated ? std::string(*head.host) : std::string();
      for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
