// Fuzzes a call as the host receives it: the body through the shell's bounds and JSON reading, the payload
// handed to the command table, each argument kind and request record decoded, and the reply text written
// as the shell writes it. The table is the program's own shop and video commands as they are registered,
// so a command added there is fuzzed too; the harness only decodes their arguments and runs none of them.
// (The application's own five commands take no arguments.) The first input byte picks the command (low
// seven bits) and a raw-bytes body (high bit); the rest is the body, of any length.
#include <cstdint>
#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "shell/routing.h"
#include "shop/shop_commands.h"
#include "video/video_commands.h"

namespace {

const ipc::CommandTable& table() {
  static const ipc::CommandTable t = [] {
    ipc::CommandTable c;
    shop::register_shop_commands(c, shop::ShopCommandEnv{});
    video::register_video_commands(c, video::default_video_env());
    return c;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<std::string> names = table().names();
  shell::Invoke call;
  call.command = names[(data[0] & 0x7f) % names.size()];
  const bool raw = (data[0] & 0x80) != 0;
  const shell::Bytes body(data + 1, data + size);
  if (shell::decode_call_body(call, body, raw)) return 0;
  // As the program's handler does: the payload is a copy of the decoded value.
  const ipc::Payload payload = call.raw_body ? ipc::Payload{*call.raw_body} : ipc::Payload{call.args};
  std::optional<ipc::Reply> reply = table().decode_only(call.command, payload);
  if (reply && reply->kind == ipc::Reply::Kind::Error) {
    (void)ipc::OrderedJson(reply->error).dump(-1, ' ', false, ipc::OrderedJson::error_handler_t::replace);
  }
  return 0;
}
