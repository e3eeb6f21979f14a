// `save_file` of a 20 MB clip as an older page sent it (the request record's bytes as a JSON list of numbers,
// parsed from the call's text, decoded and written through the command table) and as the page sends it now
// (the bytes raw, a binary member of the arguments), beside a plain write of the same bytes to a file of the
// same folder; prints the median of each and the ratios. The page-to-host figures: bench/host_bytes_bench.
//
//   save_file_bench <shop root> [megabytes] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "shop/shop_commands.h"

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <shop root> [megabytes] [runs]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const std::size_t size = static_cast<std::size_t>(argc > 2 ? std::atoi(argv[2]) : 20) * 1024 * 1024;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  // The call's body as the page's JSON.stringify writes it.
  std::string body = "{\"req\":{\"root_path\":" + ipc::Json(root).dump() +
                     ",\"category\":\"gallery/mass-banchengpin\",\"file_name\":\"clip.mp4\",\"data\":[";
  body.reserve(body.size() + size * 4);
  for (std::size_t i = 0; i < size; ++i) {
    if (i) body += ',';
    body += std::to_string(bytes[i]);
  }
  body += "]}}";

  ipc::CommandTable table;
  shop::register_shop_commands(table, shop::ShopCommandEnv{});
  const std::filesystem::path plain = std::filesystem::path(root) / "plain.bin";

  // The same call with the bytes sent raw: the arguments as the host decodes them, the bytes a binary member.
  ipc::Json raw = ipc::Json::parse(body.substr(0, body.find("\"data\":[")) + "\"data\":null}}");
  std::vector<double> raw_ms;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    ipc::Json args = raw;
    args["req"]["data"] = ipc::Json::binary(std::vector<std::uint8_t>(bytes));
    auto reply = table.dispatch("save_file", ipc::Payload{std::move(args)});
    raw_ms.push_back(ms_since(t0));
    if (!reply || reply->is_error()) {
      std::fprintf(stderr, "save_file failed: %s\n", reply ? reply->error.c_str() : "not found");
      return 1;
    }
    std::filesystem::remove(reply->value.get<std::string>());
  }

  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    const ipc::Json args = ipc::Json::parse(body);
    auto reply = table.dispatch("save_file", ipc::Payload{args});
    ours.push_back(ms_since(t0));
    if (!reply || reply->is_error()) {
      std::fprintf(stderr, "save_file failed: %s\n", reply ? reply->error.c_str() : "not found");
      return 1;
    }
    std::filesystem::remove(reply->value.get<std::string>());

    t0 = Clock::now();
    {
      std::ofstream out(plain, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    theirs.push_back(ms_since(t0));
    std::filesystem::remove(plain);
  }
  const double a = median_ms(ours), b = median_ms(theirs);
  std::printf("save_file of %zu MB as a JSON list of numbers (%zu bytes of JSON): median %.1f ms\n",
              size / (1024 * 1024), body.size(), a);
  std::printf("plain write of the same bytes: median %.1f ms\n", b);
  std::printf("ratio save_file / plain write: %.1f\n", a / b);
  std::printf("save_file of the same bytes sent raw (command side): median %.1f ms, ratio %.2f\n",
              median_ms(raw_ms), median_ms(raw_ms) / b);
  return 0;
}
