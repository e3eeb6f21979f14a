// Fuzzes a call as the host receives it: the body through the shell's bounds and JSON reading, the payload
// handed to the command table, each argument kind and request record decoded, and the reply written as the
// shell writes it. The first input byte picks the command (low bits) and a raw-bytes body (high bit); the
// rest is the body, of any length. The commands decode exactly as the program's own and then only echo.
#include <cstdint>
#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "shell/routing.h"
#include "shop/records.h"
#include "video/records.h"

namespace {

using ipc::Null;
using ipc::Result;

const ipc::CommandTable& table() {
  static const ipc::CommandTable t = [] {
    ipc::CommandTable c;
    c.add("app_version", []() -> Result<std::string> { return std::string("0.1.0"); });
    c.add(
        "save_text_file",
        [](const std::string& path, const std::string& content) -> Result<std::string> {
          return path + content;
        },
        ipc::text_arg("path"), ipc::text_arg("content"));
    c.add(
        "ensure_project_dirs",
        [](const std::string& root,
           const std::vector<std::string>& dirs) -> Result<std::vector<std::string>> {
          std::vector<std::string> out = dirs;
          out.push_back(root);
          return out;
        },
        ipc::text_arg("root_path"), ipc::text_list_arg("dirs"));
    c.add(
        "scan_folder_images",
        [](const std::string& folder, const std::optional<std::uint64_t>& max) -> Result<std::string> {
          return folder + std::to_string(max.value_or(0));
        },
        ipc::text_arg("folder"), ipc::optional_u64_arg("max_bytes"));
    c.add(
        "save_file",
        [](const shop::SaveFileRequest& r) -> Result<std::string> {
          return r.root_path + r.category + r.file_name + std::to_string(r.data.size());
        },
        ipc::record_arg("req", &shop::decode_save_file_request));
    c.add(
        "assemble_videos",
        [](const video::AssembleVideosRequest& r) -> Result<std::size_t> { return r.input_paths.size(); },
        ipc::record_arg("req", &video::decode_assemble_videos_request));
    c.add(
        "mix_video_audio",
        [](const video::MixVideoAudioRequest& r) -> Result<std::string> { return r.input_video_path; },
        ipc::record_arg("req", &video::decode_mix_video_audio_request));
    c.add(
        "compose_final_video",
        [](const video::ComposeFinalVideoRequest& r) -> Result<std::size_t> { return r.shots.size(); },
        ipc::record_arg("req", &video::decode_compose_final_video_request));
    return c;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> names = table().names();
  shell::Invoke call;
  call.command = names[data[0] % names.size()];
  const bool raw = (data[0] & 0x80) != 0;
  const shell::Bytes body(data + 1, data + size);
  if (shell::decode_call_body(call, body, raw)) return 0;
  // As the program's handler does: the payload is a copy of the decoded value.
  const ipc::Payload payload = call.raw_body ? ipc::Payload{*call.raw_body} : ipc::Payload{call.args};
  std::optional<ipc::Reply> reply = table().dispatch(call.command, payload);
  if (reply && reply->kind == ipc::Reply::Kind::Value) {
    (void)reply->value.dump(-1, ' ', false, ipc::OrderedJson::error_handler_t::replace);
  }
  return 0;
}
