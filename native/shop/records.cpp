/*
 * Turns the save request from JSON into a struct, driven by a field table, and writes the result
 * records as JSON objects. Each writer resets its output before adding members, and the scan
 * result relies on the element writers for its two lists.
 */
#include "shop/records.h"

#include "ipc/record.h"

namespace shop {

Decoded<SaveFileRequest> decode_save_file_request(const Json& v) {
  using R = SaveFileRequest;
  // Built once, on the first call. The order matters: a request sent as an array is matched by
  // position.
  static const std::vector<ipc::Field<R>> fields = {
      ipc::required_field<R>("root_path", ipc::text_into(&R::root_path)),
      ipc::required_field<R>("category", ipc::text_into(&R::category)),
      ipc::required_field<R>("file_name", ipc::text_into(&R::file_name)),
      ipc::required_field<R>(
          "data", [](const Json& j, R& r) { return ipc::assign(ipc::decode_bytes(j), r, &R::data); }),
  };
  return ipc::decode_record(v, "SaveFileRequest", fields);
}

void to_json(OrderedJson& o, const FileInfo& r) {
  o = OrderedJson::object();
  o["name"] = r.name;
  o["size"] = r.size;
  o["is_dir"] = r.is_dir;
}

void to_json(OrderedJson& o, const ScannedImage& r) {
  o = OrderedJson::object();
  o["name"] = r.name;
  o["path"] = r.path;
  o["size"] = r.size;
}

void to_json(OrderedJson& o, const SkippedImage& r) {
  o = OrderedJson::object();
  o["name"] = r.name;
  o["reason"] = r.reason;
}

void to_json(OrderedJson& o, const ScanFolderImagesResult& r) {
  o = OrderedJson::object();
  o["images"] = r.images;
  o["skipped"] = r.skipped;
}

}  // namespace shop
