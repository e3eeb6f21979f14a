#include "shop/records.h"

#include "ipc/record.h"

namespace shop {

Decoded<SaveFileRequest> decode_save_file_request(const Json& v) {
  using R = SaveFileRequest;
  static const std::vector<ipc::Field<R>> fields = {
      ipc::required_field<R>("root_path", ipc::text_into(&R::root_path)),
      ipc::required_field<R>("category", ipc::text_into(&R::category)),
      ipc::required_field<R>("file_name", ipc::text_into(&R::file_name)),
      ipc::required_field<R>(
          "data", [](const Json& j, R& r) { return ipc::assign(ipc::decode_bytes(j), r, &R::data); }),
  };
  return ipc::decode_record(v, "SaveFileRequest", fields);
}

OrderedJson to_json(const FileInfo& r) {
  OrderedJson o;
  o["name"] = r.name;
  o["size"] = r.size;
  o["is_dir"] = r.is_dir;
  return o;
}

OrderedJson to_json(const ScannedImage& r) {
  OrderedJson o;
  o["name"] = r.name;
  o["path"] = r.path;
  o["size"] = r.size;
  return o;
}

OrderedJson to_json(const SkippedImage& r) {
  OrderedJson o;
  o["name"] = r.name;
  o["reason"] = r.reason;
  return o;
}

OrderedJson to_json(const ScanFolderImagesResult& r) {
  OrderedJson o;
  o["images"] = to_json(r.images);
  o["skipped"] = to_json(r.skipped);
  return o;
}

}  // namespace shop
