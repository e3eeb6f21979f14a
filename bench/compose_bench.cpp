// Times compose_final_video, called through the command table as the page calls it, on a prepared shop.
// Usage: compose_bench <shop root> <runs>. Prints the median seconds of one composition.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "video/video_commands.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    // A call without both arguments ends with status 2, so that a script can tell it from a failed
    // composition, which ends with 1.
    std::fprintf(stderr, "usage: %s <shop root> <runs>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  // std::atoi gives 0 for text that is not a number; raising the count to at least 1 keeps the
  // list of times from being empty when its middle element is read.
  const int runs = std::max(1, std::atoi(argv[2]));

  ipc::CommandTable table;
  video::register_video_commands(table, video::default_video_env());

  nlohmann::json shots = nlohmann::json::array();
  // The shop must already hold clips/shot1.mp4 to clips/shot6.mp4, besides the narration and the
  // music under audio.
  for (int i = 1; i <= 6; ++i)
    shots.push_back({{"index", i},
                     {"title", "镜头" + std::to_string(i)},
                     {"video_path", (root / "clips" / ("shot" + std::to_string(i) + ".mp4")).string()}});
  const nlohmann::json args = {{"req",
                                {{"root_path", root.string()},
                                 {"shots", shots},
                                 {"global_narration_path", (root / "audio" / "narration.m4a").string()},
                                 {"background_music_path", (root / "audio" / "music.mp3").string()},
                                 {"output_file_name", "bench"},
                                 {"bgm_volume", 0.3}}}};

  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto reply = table.dispatch("compose_final_video", ipc::Payload{args});
    // The clock is read before the reply is checked and the output deleted, so neither counts
    // towards the composition.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An empty reply means that no command has this name; a reply that carries an error means that
    // the command ran and failed.
    if (!reply || reply->is_error()) {
      std::fprintf(stderr, "compose_final_video failed: %s\n", reply ? reply->error.c_str() : "not in table");
      return 1;
    }
    fs::remove(reply->value["output_path"].get<std::string>());
    times.push_back(s);
  }
  std::sort(times.begin(), times.end());
  // With an even number of runs this is the upper of the two middle times: for 4 runs, index 2,
  // the third smallest.
  std::printf("%.3f\n", times[times.size() / 2]);
  return 0;
}
